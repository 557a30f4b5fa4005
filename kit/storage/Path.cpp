/*
 * Keeps an absolute path as text. SetTo and Append build a candidate and hand it to Assign, which
 * strips trailing slashes and then either stores the text or, to normalize, lets BEntry resolve
 * it. BEntry is itself built on BPath, so the plain way through Assign has to stay free of BEntry,
 * or the two would call each other without end.
 */
#include "Path.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "Entry.h"
#include "StorageDefs.h"
#include "StorageUtils.h"

namespace {

std::string Joined(const std::string& dir, const char* relative)
{
  if (!dir.empty() && dir.back() == '/')
    return dir + relative;
  return dir + "/" + relative;
}

bool IsRelative(const char* path) { return path != nullptr && path[0] != '\0' && path[0] != '/'; }

} // namespace

BPath::BPath(const BEntry* entry) { (void)SetTo(entry); }

BPath::BPath(const char* dir, const char* leaf, bool normalize)
{
  (void)SetTo(dir, leaf, normalize);
}

status_t BPath::SetTo(const BEntry* entry)
{
  if (entry == nullptr)
    return Fail(B_BAD_VALUE);
  if (entry->InitCheck() != B_OK)
    return Fail(entry->InitCheck());
  return entry->GetPath(this);
}

status_t BPath::SetTo(const char* dir, const char* leaf, bool normalize)
{
  // dir may be relative, but an absolute leaf is refused rather than put in place of dir.
  if (dir == nullptr || dir[0] == '\0' || (leaf != nullptr && !IsRelative(leaf)))
    return Fail(B_BAD_VALUE);

  std::string candidate = dir;
  if (dir[0] != '/') {
    // With a null buffer and size 0, glibc's getcwd allocates as much as the path needs.
    MallocText cwd(getcwd(nullptr, 0));
    if (cwd == nullptr)
      return Fail(status_from_errno(errno));
    candidate = Joined(cwd.get(), dir);
  }
  if (leaf != nullptr)
    candidate = Joined(candidate, leaf);
  return Assign(std::move(candidate), normalize);
}

status_t BPath::Append(const char* relative, bool normalize)
{
  if (status != B_OK)
    return status;
  if (!IsRelative(relative))
    return Fail(B_BAD_VALUE);
  // Joined makes a new string, so relative may even point into this path.
  return Assign(Joined(path, relative), normalize);
}

status_t BPath::Assign(std::string candidate, bool normalize)
{
  // Stopping at one character keeps the root: "/tmp//" becomes "/tmp", and "//" becomes "/".
  while (candidate.size() > 1 && candidate.back() == '/')
    candidate.pop_back();
  if (normalize) {
    BEntry entry(candidate.c_str());
    if (entry.InitCheck() != B_OK)
      return Fail(entry.InitCheck());
    return entry.GetPath(this);
  }
  if (candidate.size() >= B_PATH_NAME_LENGTH)
    return Fail(B_NAME_TOO_LONG);
  path = std::move(candidate);
  return status = B_OK;
}

void BPath::Unset() { Fail(B_NO_INIT); }

status_t BPath::Fail(status_t error)
{
  path.clear();
  return status = error;
}

const char* BPath::Path() const { return status == B_OK ? path.c_str() : nullptr; }

const char* BPath::Leaf() const
{
  if (status != B_OK)
    return nullptr;
  // The stored path is absolute, so a slash is always found; for "/" the leaf is an empty string.
  // The pointer leads into path and goes stale when path changes.
  return path.c_str() + path.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
  if (parent == nullptr)
    return B_BAD_VALUE;
  if (status != B_OK)
    return parent->Fail(status);
  if (path == "/")
    return parent->Fail(B_ENTRY_NOT_FOUND);
  // Cutting the text would be wrong here: "/a/b/.." would give "/a/b", though it stands for "/a",
  // whose parent is "/".
  if (IsDotName(Leaf())) {
    BEntry entry(path.c_str());
    if (status_t error = entry.GetParent(&entry); error != B_OK)
      return parent->Fail(error);
    return parent->SetTo(&entry);
  }
  // A copy, since parent may be this path.
  std::string above = path.substr(0, path.rfind('/'));
  // "/usr" has its only slash at 0, which leaves nothing above it, and the parent is then "/".
  return parent->Assign(above.empty() ? "/" : above, false);
}
