#include "NameList.h"

#include "AddOnLog.h"
#include "FileText.h"
#include "NameText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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


std::string StateFolder()
{
  // Relative settings are to be ignored, as the base directory rules say.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/')
    return std::string(state) + "/vantler";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::string(home) + "/.local/state/vantler";
  return {};
}

// Makes every missing folder of path, the last one private.
bool MakeFolders(const std::string& path)
{
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    const mode_t mode = slash == std::string::npos ? 0700 : 0755;
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
      return false;
    if (slash == std::string::npos)
      return true;
  }
}

// The names of the list file; nothing for a file that does not exist yet,
// false for one that cannot be read or is no list.
bool ReadList(const std::string& path, std::vector<std::string>& names, size_t largest)
{
  Descriptor file(OpenForReading(path));
  if (file.value < 0) {
    const int error = errno;
    if (error == ENOENT)
      return true;
    LogOnce("the name list " + path + " is ignored: " + OpenFailure(error));
    return false;
  }
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t length = read(file.value, chunk, sizeof chunk);
    if (length < 0 && errno == EINTR)
      continue;
    if (length < 0)
      return false;
    if (length == 0)
      break;
    text.append(chunk, static_cast<size_t>(length));
    if (text.size() > largestFile)
      return false;
  }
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

bool WriteAll(int file, const std::string& text)
{
  for (size_t done = 0; done < text.size();) {
    const ssize_t written = write(file, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Replaces the list by names: a new file beside it, flushed, renamed over it.
bool WriteList(const std::string& path, int folder, const std::vector<std::string>& names)
{
  std::string text;
  for (const std::string& name : names)
    text += name + '\n';
  const std::string scratch = path + ".new";
  // Whatever a crash or another hand left under the scratch name goes
  // first: opening a FIFO there to write would wait for a reader.
  (void)unlink(scratch.c_str());
  bool written;
  {
    Descriptor file(open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    written = file.value >= 0 && WriteAll(file.value, text) && fsync(file.value) == 0;
  }
  if (!written || rename(scratch.c_str(), path.c_str()) != 0) {
    unlink(scratch.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  (void)fsync(folder);
  return true;
}

} // namespace

namespace NameList {

std::string PathFor(const std::string& addOn)
{
  const std::string folder = StateFolder();
  return folder.empty() ? std::string() : folder + "/" + addOn + ".list";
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
  if (merged.size() != known.size() && !WriteList(path, locked.folder.value, merged))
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
