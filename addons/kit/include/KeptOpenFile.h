#pragma once

// A kernel text file (/proc, /sys) opened once and read again from its start
// on every reading, into a buffer sized when it was opened: a reading costs
// one pread and allocates nothing.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class KeptOpenFile {
public:
  KeptOpenFile() = default;
  // Opens path for reading and sizes the buffer from a first read: room for
  // four times that text, and for at least minimumCapacity bytes. A file that
  // does not open leaves the object closed; every Read then comes back empty.
  explicit KeptOpenFile(const std::string& path, size_t minimumCapacity = 4096);
  ~KeptOpenFile();
  KeptOpenFile(KeptOpenFile&& other) noexcept;
  KeptOpenFile& operator=(KeptOpenFile&& other) noexcept;
  KeptOpenFile(const KeptOpenFile&) = delete;
  KeptOpenFile& operator=(const KeptOpenFile&) = delete;

  bool IsOpen() const { return descriptor >= 0; }

  // The whole text from offset 0, in one pread, valid until the next Read.
  // Empty when the file is closed or the read fails (a device that went
  // away). A text that fills the buffer ends at its last whole line, since
  // the rest was cut off.
  std::string_view Read();

private:
  int descriptor = -1;
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;
};
