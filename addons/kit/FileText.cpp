/*
 * Reads regular files and folders into text, numbers and name lists. Both text readers get their
 * descriptor from OpenForReading and close it themselves before they return; ReadNumberFile parses
 * what ReadSmallFile hands it, and FolderEntries goes through opendir instead. Failures come back
 * as -1, nullopt or an empty list, and nothing is kept between calls.
 */
#include "FileText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kernel attribute files are at most a page.
constexpr size_t largestSmallFile = 4096;

} // namespace

int OpenForReading(const std::string& path)
{
  // O_NONBLOCK is needed before the file's type is known: opening a FIFO without it would wait for
  // a writer.
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file < 0)
    return -1;
  struct stat found = {};
  if (fstat(file, &found) != 0 || !S_ISREG(found.st_mode)) {
    const int error = S_ISDIR(found.st_mode) ? EISDIR : EINVAL;
    close(file);
    // Set after close, which may change errno itself.
    errno = error;
    return -1;
  }
  // Regular files never block; reads wait as they normally do.
  (void)fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  return file;
}

std::string OpenFailure(int error)
{
  return error == EINVAL || error == EISDIR ? "not a regular file" : std::strerror(error);
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t largest)
{
  const int file = OpenForReading(path);
  if (file < 0)
    return std::nullopt;
  std::string text;
  char chunk[4096];
  ssize_t length;
  // The size is tested after the append, so a file of exactly largest bytes still reaches the read
  // that returns 0. With largest 10 and a file of 11 bytes, the loop ends with length 11, which is
  // reported as EFBIG.
  do {
    length = read(file, chunk, sizeof chunk);
    if (length > 0)
      text.append(chunk, static_cast<size_t>(length));
  } while ((length > 0 && text.size() <= largest) || (length < 0 && errno == EINTR));
  const int error = length < 0 ? errno : EFBIG;
  close(file);
  if (length != 0) {
    errno = error;
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> ReadSmallFile(const std::string& path)
{
  const int file = OpenForReading(path);
  if (file < 0)
    return std::nullopt;
  char text[largestSmallFile];
  ssize_t length;
  do {
    length = read(file, text, sizeof text);
  } while (length < 0 && errno == EINTR);
  close(file);
  if (length < 0)
    return std::nullopt;
  std::string result(text, static_cast<size_t>(length));
  while (!result.empty() && (result.back() == '\n' || result.back() == ' '))
    result.pop_back();
  return result;
}

std::optional<long long> ReadNumberFile(const std::string& path)
{
  const std::optional<std::string> text = ReadSmallFile(path);
  if (!text)
    return std::nullopt;
  long long value = 0;
  const char* end = text->data() + text->size();
  const auto [rest, error] = std::from_chars(text->data(), end, value);
  // The whole text must be the number: "12 kB" stops at the blank and gives nullopt.
  if (error != std::errc() || rest != end)
    return std::nullopt;
  return value;
}

std::vector<std::string> FolderEntries(const std::string& path)
{
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path.c_str()), closedir);
  if (!folder)
    return names;
  while (const dirent* entry = readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  // readdir promises no order of its own.
  std::sort(names.begin(), names.end());
  return names;
}
