#pragma once

// A regular file, opened for reading, writing or both.

#include <sys/types.h>

#include "Node.h"
#include "SupportDefs.h"

// How BFile opens a file. Without B_CREATE_FILE only an existing file opens.
enum : uint32 {
  B_READ_ONLY = 0x0000,
  B_WRITE_ONLY = 0x0001,
  B_READ_WRITE = 0x0002,
  B_CREATE_FILE = 0x0200,
  B_ERASE_FILE = 0x0400,
  B_FAIL_IF_EXISTS = 0x0800,
};

// openMode is B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, with B_CREATE_FILE
// (and B_FAIL_IF_EXISTS, B_ERASE_FILE) to make or empty it. A folder is
// refused with B_IS_A_DIRECTORY.
class BFile : public BNode {
public:
  BFile() = default;
  BFile(const char* path, uint32 openMode);
  BFile(const entry_ref* ref, uint32 openMode);

  [[nodiscard]] status_t SetTo(const char* path, uint32 openMode);
  [[nodiscard]] status_t SetTo(const entry_ref* ref, uint32 openMode);

  bool IsReadable() const;
  bool IsWritable() const;

  // Reads up to size bytes at position; the count read (short at the end of
  // the file), or a negative status.
  ssize_t ReadAt(off_t position, void* buffer, size_t size) const;
  [[nodiscard]] status_t GetSize(off_t* size) const;

private:
  uint32 mode = B_READ_ONLY;
};
