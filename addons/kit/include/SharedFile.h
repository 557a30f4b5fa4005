#pragma once

// A file kept open for reading, shared by every object of an add-on's image
// that reads the same path. The program keeps each info object for as long
// as it runs, one per chart made, so descriptors of their own would pile up
// with every chart until opens fail.

#include <memory>
#include <string>

class SharedFile {
public:
  // The open file at path: the one already shared when it is still what
  // path names, else newly opened (see OpenForReading). Null when it does
  // not open; that is said on stderr once, unless the file is not there,
  // which the add-ons ask about as a matter of course.
  static std::shared_ptr<const SharedFile> Open(const std::string& path);

  explicit SharedFile(int descriptor) : descriptor(descriptor) {}
  ~SharedFile();
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;

  // Read with pread only, so that any number of readers can share it.
  int Descriptor() const { return descriptor; }

private:
  int descriptor;
};
