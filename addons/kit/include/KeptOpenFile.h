#pragma once

// A kernel text file (/proc, /sys) opened once and read again from its start
// on every reading, into a buffer of its own: a reading costs one pread and
// allocates nothing, unless the text outgrew the buffer. The descriptor is
// shared with the image's other readers of the path (see SharedFile).

#include "SharedFile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class KeptOpenFile {
public:
  // Largest buffer a text may grow it to; a longer text is cut.
  static constexpr size_t largestCapacity = 4 * 1024 * 1024;

  KeptOpenFile() = default;
  // Opens path for reading and sizes the buffer from a first read: room for
  // four times that text, and for at least minimumCapacity bytes. A file that
  // does not open leaves the object closed; every Read then comes back empty.
  explicit KeptOpenFile(const std::string& path, size_t minimumCapacity = 4096);

  bool IsOpen() const { return file != nullptr; }

  // The whole text from offset 0, valid until the next Read. Empty when the
  // file is closed or the read fails (a device that went away). A text that
  // fills the buffer is read again into one twice the size, up to
  // largestCapacity; one that fills even that ends at its last whole line,
  // since the rest was cut off.
  std::string_view Read();

private:
  std::shared_ptr<const SharedFile> file;
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;
};
