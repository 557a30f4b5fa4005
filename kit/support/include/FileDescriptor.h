#pragma once

// An open file descriptor with one owner, closed when the owner goes.

#include <unistd.h>

class FileDescriptor {
public:
  // fd may be negative: a failed open, owning nothing.
  explicit FileDescriptor(int fd) : fd(fd) {}
  ~FileDescriptor()
  {
    if (fd >= 0)
      (void)close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd; }

private:
  int fd;
};
