/*
 * Finds a user's folder, creates folders, and replaces a file so that its path names either the
 * old text or the whole new one. ReplaceFile fills a scratch file through WriteAll and renames it
 * over the target; on failure the scratch file is removed and errno tells why.
 */
#include "UserFiles.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int file, const std::string& text)
{
  for (size_t done = 0; done < text.size();) {
    const ssize_t written = write(file, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    // A write that returns 0 sets no errno, so the caller would report a stale one.
    if (written == 0)
      errno = EIO;
    if (written <= 0)
      return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

} // namespace

std::string UserFolder(const char* variable, const std::string& underHome)
{
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/')
    return value;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::string(home) + "/" + underHome;
  return {};
}

bool MakeFolders(const std::string& path)
{
  // Parents come first: "/a/b" makes "/a", then "/a/b". Only the last part is checked to be a
  // folder, since a plain file in a parent's place makes the next mkdir fail.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    const bool last = slash == std::string::npos;
    const bool made = mkdir(part.c_str(), last ? 0700 : 0755) == 0;
    if (!made && errno != EEXIST)
      return false;
    if (!last)
      continue;
    struct stat status;
    if (made || (stat(part.c_str(), &status) == 0 && S_ISDIR(status.st_mode)))
      return true;
    errno = ENOTDIR;
    return false;
  }
}

Replaced ReplaceFile(const std::string& path, const std::string& text)
{
  // Made beside the target because rename cannot cross file systems.
  std::string scratch = path + ".XXXXXX";
  const int file = mkostemp(scratch.data(), O_CLOEXEC);
  if (file < 0)
    return Replaced::NoNewFile;
  // Flushed before the rename, so that a crash does not leave the path naming text that never
  // reached the disk.
  bool written = WriteAll(file, text) && fsync(file) == 0;
  int error = errno;
  close(file);
  if (written && rename(scratch.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    (void)unlink(scratch.c_str());
    errno = error;
    return Replaced::NotWritten;
  }
  const std::string folderPath = path.substr(0, path.rfind('/') + 1);
  const int folder = open(folderPath.empty() ? "." : folderPath.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)fsync(folder);
    close(folder);
  }
  return Replaced::Done;
}
