#include "NameList.h"

#include "AddOnLog.h"
#include "FileText.h"
#include "NameText.h"
#include "UserFiles.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A longer file is no list of ours.
constexpr size_t largestFile = 1024 * 1024;

struct Descriptor {
  explicit Descriptor(int value) : value(value) {}
  ~Descriptor()
  {
    if (value >= 0)
      close(value);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int value;
};


// The names of the list file; nothing for a file that does not exist yet,
// false for one that cannot be read or is no list.
bool ReadList(const std::string& path, std::vector<std::string>& names, size_t largest)
{
  const std::optional<std::string> read = ReadWholeFile(path, largestFile);
  if (!read) {
    const int error = errno;
    if (error == ENOENT)
      return true;
    if (error != EFBIG)
      LogOnce("the name list " + path + " is ignored: " + OpenFailure(error));
    return false;
  }
  const std::string& text = *read;
  if (text.find('\0') != std::string::npos || (!text.empty() && text.back() != '\n'))
    return false;
  // Anyone may have written the file: its names are cleaned as live ones
  // are, and a name that cleaning made a copy of another keeps no place.
  std::unordered_set<std::string> seen;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    std::string name = CleanName(std::string_view(text).substr(start, end - start));
    if (!name.empty() && seen.insert(name).second)
      names.push_back(std::move(name));
    start = end + 1;
  }
  return names.size() <= largest;
}

// Replaces the list by names.
bool WriteList(const std::string& path, const std::vector<std::string>& names)
{
  std::string text;
  for (const std::string& name : names)
    text += name + '\n';
  return ReplaceFile(path, text) == Replaced::Done;
}

} // namespace

namespace NameList {

std::string PathFor(const std::string& addOn)
{
  const std::string folder = UserFolder("XDG_STATE_HOME", ".local/state");
  return folder.empty() ? folder : folder + "/vantler/" + addOn + ".list";
}

namespace {

// The folder of a list's file, made where missing and locked; its
// descriptor negative when it cannot be made or opened.
struct LockedFolder {
  explicit LockedFolder(const std::string& path)
  {
    const std::string folderPath = path.substr(0, path.rfind('/'));
    if (!MakeFolders(folderPath))
      return;
    folder.value = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Held as long as this object: one program at a time changes a list.
    // Where the file system cannot lock, merging unlocked still beats a
    // list that changes with the devices.
    while (folder.value >= 0 && flock(folder.value, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  Descriptor folder{-1};
};

std::string LeafPath(const std::string& name)
{
  if (name.empty() || name.find('/') != std::string::npos)
    return {};
  return PathFor(name);
}

} // namespace

std::vector<std::string> Merge(const std::string& addOn, const std::vector<std::string>& live,
                               size_t largest)
{
  std::vector<std::string> offered;
  std::unordered_set<std::string> seen;
  for (const std::string& raw : live) {
    std::string name = CleanName(raw);
    if (offered.size() < largest && !name.empty() && seen.insert(name).second)
      offered.push_back(std::move(name));
  }

  const std::string path = LeafPath(addOn);
  if (path.empty())
    return offered;
  const LockedFolder locked(path);
  if (locked.folder.value < 0)
    return offered;

  std::vector<std::string> known;
  if (!ReadList(path, known, largest))
    return offered;
  const std::unordered_set<std::string> knownSet(known.begin(), known.end());
  std::vector<std::string> merged = known;
  for (const std::string& name : offered) {
    if (merged.size() >= largest)
      break;
    if (knownSet.count(name) == 0)
      merged.push_back(name);
  }
  if (merged.size() != known.size() && !WriteList(path, merged))
    return offered;
  return merged;
}

bool TakeOver(const std::string& from, const std::string& to,
              const std::function<bool(const std::vector<std::string>&)>& writtenFor)
{
  const std::string fromPath = LeafPath(from);
  const std::string toPath = LeafPath(to);
  if (fromPath.empty() || toPath.empty() || fromPath == toPath)
    return false;
  const LockedFolder locked(toPath);
  std::vector<std::string> names;
  struct stat status;
  if (locked.folder.value < 0 || lstat(toPath.c_str(), &status) == 0 || errno != ENOENT
      || lstat(fromPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)
      || !ReadList(fromPath, names, std::numeric_limits<size_t>::max()) || names.empty()
      || !writtenFor(names))
    return false;
  if (rename(fromPath.c_str(), toPath.c_str()) != 0)
    return false;
  (void)fsync(locked.folder.value);
  return true;
}

} // namespace NameList
