/*
 * Turns a path or an entry_ref into an entry, held as its folder's device and inode, the folder's
 * resolved path and the leaf name. A successful SetTo goes through Assign, which resolves the
 * folder but not the leaf, so an entry may name something that does not exist. Fail empties the
 * ref and records the error in status. Exists and the type tests ask the file system anew at each
 * call.
 */
#include "Entry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "Path.h"
#include "StorageUtils.h"

namespace {

// The path with every link and every "." and ".." resolved; the path must
// exist.
status_t Resolve(const std::string& path, std::string* resolved)
{
  MallocText real(realpath(path.c_str(), nullptr));
  if (real == nullptr)
    return status_from_errno(errno);
  resolved->assign(real.get());
  return B_OK;
}

} // namespace

bool entry_ref::operator==(const entry_ref& other) const
{
  // folder is left out: device and inode identify the directory, and folder is only the way to
  // reach it.
  return device == other.device && directory == other.directory && strcmp(name, other.name) == 0;
}

std::string entry_ref::Path() const
{
  // Only the root has an empty folder. The case below keeps "/" and "etc" from becoming "//etc".
  if (folder.empty())
    return "/";
  if (folder == "/")
    return folder + name;
  return folder + "/" + name;
}

BEntry::BEntry(const entry_ref* ref, bool traverse) { (void)SetTo(ref, traverse); }

BEntry::BEntry(const char* path, bool traverse) { (void)SetTo(path, traverse); }

status_t BEntry::SetTo(const char* path, bool traverse)
{
  BPath absolute(path);
  if (absolute.InitCheck() != B_OK)
    return Fail(absolute.InitCheck());
  std::string target = absolute.Path();

  struct stat info;
  // lstat, since stat would follow the link and never report one. A path that does not exist
  // leaves isLink false and goes on to Assign.
  bool isLink = traverse && lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  // "." and ".." are resolved because they are no entry's own name: the
  // entry they stand for is the folder itself or the one above.
  if (isLink || IsDotName(absolute.Leaf())) {
    // A link that leads nowhere fails here when traversing; without traverse it is accepted as an
    // entry of its own.
    if (status_t error = Resolve(target, &target); error != B_OK)
      return Fail(error);
  }
  if (status_t error = Assign(target); error != B_OK)
    return Fail(error);
  return status = B_OK;
}

status_t BEntry::SetTo(const entry_ref* source, bool traverse)
{
  if (source == nullptr || source->name[0] == '\0')
    return Fail(B_BAD_VALUE);
  // The root's name is "/" itself, so a slash is let through only where folder is empty.
  if (!source->folder.empty() && strchr(source->name, '/') != nullptr)
    return Fail(B_BAD_VALUE);

  std::string path = source->Path();
  // Set without traversing at first, so that ref holds the folder to compare with the source's.
  // The target of a link could lie in another folder.
  if (status_t error = SetTo(path.c_str(), false); error != B_OK)
    return error;
  // Linux cannot reach a folder by its inode: if another folder now sits at
  // the path, the ref's folder is gone from where the ref knows it.
  if (ref.device != source->device || ref.directory != source->directory)
    return Fail(B_ENTRY_NOT_FOUND);
  if (!traverse)
    return B_OK;
  return SetTo(path.c_str(), true);
}

status_t BEntry::Assign(const std::string& path)
{
  // The root is the one entry without a folder; it goes by "/".
  std::string folder;
  std::string leaf = "/";
  if (path != "/") {
    // "/usr/lib/x" splits into the leaf "x" and the folder "/usr/lib". In "/etc" the slash is at
    // 0, and the folder is then "/" rather than an empty string, which would mean the root entry.
    size_t slash = path.rfind('/');
    leaf = path.substr(slash + 1);
    if (leaf.size() >= B_FILE_NAME_LENGTH)
      return B_NAME_TOO_LONG;
    if (status_t error = Resolve(slash == 0 ? "/" : path.substr(0, slash), &folder); error != B_OK)
      return error;
  }

  struct stat info;
  if (stat(folder.empty() ? "/" : folder.c_str(), &info) != 0)
    return status_from_errno(errno);
  if (!S_ISDIR(info.st_mode))
    return B_NOT_A_DIRECTORY;

  ref.device = info.st_dev;
  ref.directory = info.st_ino;
  ref.folder = folder;
  memcpy(ref.name, leaf.c_str(), leaf.size() + 1);
  // ref is already filled in when this fails; SetTo passes the error to Fail, which clears it
  // again.
  if (ref.Path().size() >= B_PATH_NAME_LENGTH)
    return B_NAME_TOO_LONG;
  return B_OK;
}

void BEntry::Unset() { Fail(B_NO_INIT); }

status_t BEntry::Fail(status_t error)
{
  ref = entry_ref();
  return status = error;
}

// lstat makes a link count as a link, so Exists holds even for one that leads nowhere. A type of 0
// accepts whatever is there.
bool BEntry::Stat(mode_t type) const
{
  struct stat info;
  if (status != B_OK || lstat(ref.Path().c_str(), &info) != 0)
    return false;
  return type == 0 || (info.st_mode & S_IFMT) == type;
}

bool BEntry::Exists() const { return Stat(0); }

bool BEntry::IsFile() const { return Stat(S_IFREG); }

bool BEntry::IsDirectory() const { return Stat(S_IFDIR); }

bool BEntry::IsSymLink() const { return Stat(S_IFLNK); }

status_t BEntry::GetRef(entry_ref* result) const
{
  if (result == nullptr)
    return B_BAD_VALUE;
  if (status != B_OK)
    return status;
  *result = ref;
  return B_OK;
}

status_t BEntry::GetPath(BPath* path) const
{
  if (path == nullptr)
    return B_BAD_VALUE;
  // BPath::SetTo sees the failed status and records it in path, without calling back here.
  if (status != B_OK)
    return path->SetTo(this);
  return path->SetTo(ref.Path().c_str());
}

status_t BEntry::GetParent(BEntry* parent) const
{
  if (parent == nullptr)
    return B_BAD_VALUE;
  if (status != B_OK)
    return parent->Fail(status);
  if (ref.folder.empty())
    return parent->Fail(B_ENTRY_NOT_FOUND);
  // A copy, since parent may be this entry.
  std::string folder = ref.folder;
  return parent->SetTo(folder.c_str(), false);
}

// The copy is made whatever the status, so the result has to be checked before the name is used.
// The buffer needs room for up to B_FILE_NAME_LENGTH bytes.
status_t BEntry::GetName(char* buffer) const
{
  if (buffer == nullptr)
    return B_BAD_VALUE;
  strcpy(buffer, ref.name);
  return status;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
  BEntry entry(path);
  if (entry.InitCheck() != B_OK)
    return entry.InitCheck();
  return entry.GetRef(ref);
}
