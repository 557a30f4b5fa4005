#include "SessionFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FileDescriptor.h>
#include <FileText.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

std::string ErrorText(int error)
{
  return std::generic_category().message(error);
}

bool WriteAll(int file, const std::string& text)
{
  for (size_t done = 0; done < text.size();) {
    const ssize_t written = write(file, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Makes the folder (private) and the folders above it that are missing.
bool MakeFolder(const std::filesystem::path& folder)
{
  std::error_code ignored;
  (void)std::filesystem::create_directories(folder.parent_path(), ignored);
  if (mkdir(folder.c_str(), 0700) == 0)
    return true;
  if (errno != EEXIST)
    return false;
  struct stat status;
  if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return true;
  errno = ENOTDIR;
  return false;
}

} // namespace

SessionFile::SessionFile(std::string path) : path(std::move(path)) {}

SessionFile SessionFile::ForUser()
{
  // Relative settings are to be ignored, as the base directory rules say.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/')
    return SessionFile(std::string(state) + "/vantler/session");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return SessionFile(std::string(home) + "/.local/state/vantler/session");
  return SessionFile(std::string());
}

std::optional<Session> SessionFile::Read() const
{
  if (path.empty())
    return std::nullopt;
  // Without blocking: a FIFO would wait for a writer here.
  const FileDescriptor file(OpenForReading(path));
  if (file.Get() < 0) {
    if (errno != ENOENT)
      Complain("ignored: " + OpenFailure(errno));
    return std::nullopt;
  }
  struct stat status;
  if (fstat(file.Get(), &status) != 0) {
    Complain("ignored: " + ErrorText(errno));
    return std::nullopt;
  }
  const std::string tooLarge =
    "ignored: larger than " + std::to_string(largestFile / 1024) + " KiB";
  if (static_cast<uintmax_t>(status.st_size) > largestFile) {
    Complain(tooLarge);
    return std::nullopt;
  }
  // One byte more than a session may have: the file may have grown since.
  std::string text(largestFile + 1, '\0');
  size_t length = 0;
  while (length < text.size()) {
    const ssize_t got = read(file.Get(), text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      Complain("ignored: " + ErrorText(errno));
      return std::nullopt;
    }
    if (got == 0)
      break;
    length += static_cast<size_t>(got);
  }
  if (length > largestFile) {
    Complain(tooLarge);
    return std::nullopt;
  }
  text.resize(length);
  std::optional<Session> session = Session::Parse(text);
  if (!session)
    Complain("ignored: not a session this program wrote");
  return session;
}

bool SessionFile::Write(const Session& session) const
{
  if (path.empty()) {
    std::cerr << "Vantler: session not saved, no state folder (neither XDG_STATE_HOME nor HOME "
                 "is an absolute path)"
              << std::endl;
    return false;
  }
  size_t written = 0;
  const std::string text = session.TextWithin(largestFile, written);
  if (written < session.charts.size())
    Complain("the last " + std::to_string(session.charts.size() - written) +
             " charts not saved, they do not fit in " + std::to_string(largestFile / 1024) +
             " KiB");

  const std::filesystem::path target(path);
  if (!MakeFolder(target.parent_path())) {
    Complain("not saved, its folder cannot be made: " + ErrorText(errno));
    return false;
  }
  std::string scratch = path + ".XXXXXX";
  int error = 0;
  {
    const FileDescriptor file(mkostemp(scratch.data(), O_CLOEXEC));
    if (file.Get() < 0) {
      Complain("not saved, no new file beside it: " + ErrorText(errno));
      return false;
    }
    if (!WriteAll(file.Get(), text) || fsync(file.Get()) != 0)
      error = errno;
  }
  if (error == 0 && rename(scratch.c_str(), path.c_str()) != 0)
    error = errno;
  if (error != 0) {
    (void)unlink(scratch.c_str());
    Complain("not saved: " + ErrorText(error));
    return false;
  }
  // The rename reaches the disk with the folder.
  const FileDescriptor folder(open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0)
    (void)fsync(folder.Get());
  return true;
}

void SessionFile::Complain(const std::string& what) const
{
  std::cerr << "Vantler: session " << path << ": " << what << std::endl;
}
