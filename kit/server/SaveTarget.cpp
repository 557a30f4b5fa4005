#include "SaveTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <Errors.h>
#include <FileDescriptor.h>
#include <SoleFile.h>

namespace {

// The text with its %XX escapes decoded; none for a broken escape or an
// encoded NUL, which no path may hold.
std::optional<std::string> PercentDecoded(std::string_view text)
{
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size())
      return std::nullopt;
    unsigned char value = 0;
    const char* digits = text.data() + i + 1;
    if (std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2 || value == 0)
      return std::nullopt;
    decoded += static_cast<char>(value);
    i += 2;
  }
  return decoded;
}

bool IsOwnHost(std::string_view host)
{
  if (host.empty() || host == "localhost")
    return true;
  char own[HOST_NAME_MAX + 1] = {};
  return gethostname(own, sizeof own - 1) == 0 && host == own;
}

bool IsPlainLeaf(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Whether a segment of path climbs up: "/a/../b" names a folder outside
// "/a" that its start does not show.
bool ClimbsUp(const std::string& path)
{
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (path.compare(start, end - start, "..") == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// The folder at path, absolute and without "." or ".." parts, opened one
// part at a time without following a link anywhere on the way (which
// O_NOFOLLOW alone does only for the last part): a folder swapped for a link
// since the path was resolved fails with ELOOP or ENOTDIR. O_PATH needs no
// read permission, only the search a path needs.
int OpenFolderWithoutLinks(const char* path)
{
  const std::string_view parts = path;
  int folder = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t start = 1; folder >= 0 && start < parts.size();) {
    const size_t end = std::min(parts.find('/', start), parts.size());
    const std::string part(parts.substr(start, end - start));
    const int next = openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    (void)close(folder);
    errno = error;
    folder = next;
    start = end + 1;
  }
  return folder;
}

} // namespace

status_t MakeSaveTarget(std::string_view uri, BString* directory, BString* name)
{
  std::string_view text = uri;
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  if (text.find('\0') != std::string_view::npos)
    return B_BAD_VALUE;
  constexpr std::string_view scheme = "file://";
  if (text.substr(0, scheme.size()) != scheme)
    return B_BAD_VALUE;
  text.remove_prefix(scheme.size());
  const size_t pathStart = text.find('/');
  if (pathStart == std::string_view::npos || !IsOwnHost(text.substr(0, pathStart)))
    return B_BAD_VALUE;
  const std::string_view path = text.substr(pathStart);
  // Split before decoding, so that an encoded slash stays in the leaf and
  // is refused there.
  const size_t lastSlash = path.rfind('/');
  std::optional<std::string> folder = PercentDecoded(path.substr(0, lastSlash));
  std::optional<std::string> leaf = PercentDecoded(path.substr(lastSlash + 1));
  if (!folder || !leaf || !IsPlainLeaf(*leaf) || ClimbsUp(*folder))
    return B_BAD_VALUE;
  if (folder->empty())
    folder->push_back('/');

  // The file is made in the folder as it resolves now, every link and "."
  // followed, and the reply names that folder: should a link on the way
  // change later, the reply still names where the file is. Should one
  // change before the folder is opened, nothing is made.
  char resolved[PATH_MAX];
  if (realpath(folder->c_str(), resolved) == nullptr)
    return status_from_errno(errno);
  const FileDescriptor parent(OpenFolderWithoutLinks(resolved));
  if (parent.Get() < 0)
    return errno == ELOOP || errno == ENOTDIR ? B_NOT_ALLOWED : status_from_errno(errno);
  // Whatever is there and is no regular file of its own is not even opened.
  struct stat found = {};
  if (fstatat(parent.Get(), leaf->c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
      !IsSoleRegularFile(found))
    return B_NOT_ALLOWED;
  // Should that change meanwhile, a link fails with ELOOP, and a FIFO does
  // not hold us up.
  const FileDescriptor file(openat(parent.Get(), leaf->c_str(),
                               O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                               0666));
  if (file.Get() < 0)
    return errno == ELOOP || errno == EISDIR || errno == ENXIO ? B_NOT_ALLOWED
                                                                : status_from_errno(errno);
  struct stat made = {};
  if (fstat(file.Get(), &made) != 0)
    return status_from_errno(errno);
  if (!IsSoleRegularFile(made))
    return B_NOT_ALLOWED;
  directory->SetTo(resolved);
  name->SetTo(leaf->c_str());
  return B_OK;
}
