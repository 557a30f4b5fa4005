/*
 * Keeps one file open and rereads it from the start into one buffer, so repeated readings need no
 * reopening or allocation. The constructor sizes the buffer from a trial read; Read returns a view
 * into it, which the next Read overwrites. An object whose file did not open reads as empty, as
 * does one moved from.
 */
#include "KeptOpenFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What a first read looks at to size the buffer; larger texts get a buffer
// of four times this.
constexpr size_t firstReadSize = 64 * 1024;

ssize_t ReadAt0(int descriptor, char* buffer, size_t size)
{
  ssize_t length;
  do {
    length = pread(descriptor, buffer, size, 0);
  } while (length < 0 && errno == EINTR);
  return length;
}

} // namespace

KeptOpenFile::KeptOpenFile(const std::string& path, size_t minimumCapacity)
{
  descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return;
  auto probe = std::make_unique<char[]>(firstReadSize);
  const ssize_t length = ReadAt0(descriptor, probe.get(), firstReadSize);
  // A first read of 10'000 bytes gives at least 40'000, leaving room for growth; a failed one
  // counts as 0 and leaves minimumCapacity.
  capacity = std::max(minimumCapacity, 4 * static_cast<size_t>(std::max<ssize_t>(length, 0)));
  capacity = std::max<size_t>(capacity, 1);
  buffer = std::make_unique<char[]>(capacity);
}

KeptOpenFile::~KeptOpenFile()
{
  if (descriptor >= 0)
    close(descriptor);
}

KeptOpenFile::KeptOpenFile(KeptOpenFile&& other) noexcept
  : descriptor(std::exchange(other.descriptor, -1)), buffer(std::move(other.buffer)),
    capacity(std::exchange(other.capacity, 0))
{
}

KeptOpenFile& KeptOpenFile::operator=(KeptOpenFile&& other) noexcept
{
  if (this != &other) {
    if (descriptor >= 0)
      close(descriptor);
    // The -1 keeps other's destructor from closing the descriptor taken here.
    descriptor = std::exchange(other.descriptor, -1);
    buffer = std::move(other.buffer);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

std::string_view KeptOpenFile::Read()
{
  if (descriptor < 0)
    return {};
  const ssize_t length = ReadAt0(descriptor, buffer.get(), capacity);
  if (length <= 0)
    return {};
  std::string_view text(buffer.get(), static_cast<size_t>(length));
  // A full buffer may end mid-line, so what follows the last newline is dropped: with 8 bytes, "ab
  // 1\ncd " gives "ab 1\n".
  if (text.size() == capacity) {
    const size_t lastNewline = text.rfind('\n');
    text = lastNewline == std::string_view::npos ? std::string_view() : text.substr(0, lastNewline + 1);
  }
  return text;
}
