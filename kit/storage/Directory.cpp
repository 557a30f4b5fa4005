#include "Directory.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>

#include "Entry.h"
#include "Path.h"
#include "StorageUtils.h"

namespace {

struct DirCloser {
  void operator()(DIR* stream) const { closedir(stream); }
};

} // namespace

BDirectory::BDirectory(const char* path) { (void)SetTo(path); }

status_t BDirectory::SetTo(const char* path)
{
  Unset();
  BEntry entry(path, true);
  if (entry.InitCheck() != B_OK)
    return status = entry.InitCheck();
  if (!entry.IsDirectory())
    return status = entry.Exists() ? B_NOT_A_DIRECTORY : B_ENTRY_NOT_FOUND;
  BPath resolved(&entry);
  if (resolved.InitCheck() != B_OK)
    return status = resolved.InitCheck();
  folder = resolved.Path();
  return ReadListing();
}

void BDirectory::Unset()
{
  folder.clear();
  names.clear();
  next = 0;
  status = B_NO_INIT;
}

status_t BDirectory::ReadListing()
{
  names.clear();
  next = 0;
  std::unique_ptr<DIR, DirCloser> stream(opendir(folder.c_str()));
  if (stream == nullptr)
    return status = status_from_errno(errno);
  for (;;) {
    errno = 0;
    const dirent* item = readdir(stream.get());
    if (item == nullptr)
      break;
    if (!IsDotName(item->d_name))
      names.emplace_back(item->d_name);
  }
  // A listing cut short by a read error would hide entries: none is better.
  if (errno != 0) {
    names.clear();
    return status = status_from_errno(errno);
  }
  // std::string compares bytes as unsigned values, as strcmp does.
  std::sort(names.begin(), names.end());
  return status = B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
  if (entry == nullptr)
    return B_BAD_VALUE;
  if (status != B_OK) {
    entry->Unset();
    return status;
  }
  while (next < names.size()) {
    BPath path(folder.c_str(), names[next++].c_str());
    // A link that leads nowhere when traversing, or a path too long for
    // the system, is skipped rather than ending the listing.
    if (path.InitCheck() == B_OK && entry->SetTo(path.Path(), traverse) == B_OK)
      return B_OK;
  }
  entry->Unset();
  return B_ENTRY_NOT_FOUND;
}

status_t BDirectory::Rewind()
{
  if (folder.empty())
    return status;
  return ReadListing();
}

int32 BDirectory::CountEntries() const { return static_cast<int32>(names.size()); }
