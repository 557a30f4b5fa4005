#include "KeptOpenFile.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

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

KeptOpenFile::KeptOpenFile(const std::string& path, size_t minimumCapacity) : file(SharedFile::Open(path))
{
  if (file == nullptr)
    return;
  auto probe = std::make_unique<char[]>(firstReadSize);
  const ssize_t length = ReadAt0(file->Descriptor(), probe.get(), firstReadSize);
  capacity = std::max(minimumCapacity, 4 * static_cast<size_t>(std::max<ssize_t>(length, 0)));
  capacity = std::clamp<size_t>(capacity, 1, largestCapacity);
  buffer = std::make_unique<char[]>(capacity);
}

std::string_view KeptOpenFile::Read()
{
  if (file == nullptr)
    return {};
  ssize_t length = ReadAt0(file->Descriptor(), buffer.get(), capacity);
  // The kernel's tables grow (a host that gains interfaces): a full buffer
  // may have cut the text, so it is read again into a larger one.
  while (length == static_cast<ssize_t>(capacity) && capacity < largestCapacity) {
    const size_t larger = std::min(2 * capacity, largestCapacity);
    std::unique_ptr<char[]> grown(new (std::nothrow) char[larger]);
    if (grown == nullptr)
      break;
    buffer = std::move(grown);
    capacity = larger;
    length = ReadAt0(file->Descriptor(), buffer.get(), capacity);
  }
  if (length <= 0)
    return {};
  std::string_view text(buffer.get(), static_cast<size_t>(length));
  if (text.size() == capacity) {
    const size_t lastNewline = text.rfind('\n');
    text = lastNewline == std::string_view::npos ? std::string_view() : text.substr(0, lastNewline + 1);
  }
  return text;
}
