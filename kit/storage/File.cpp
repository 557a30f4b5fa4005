/*
 * Opens files that are not directories on top of BNode's descriptor, and reads them at given
 * positions. A ref is first turned into a path and then opened the same way. The mode kept by
 * SetTo later answers IsReadable and IsWritable, together with the status of the node.
 */
#include "File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The low two bits are one number, so they are masked and compared as a whole; the options after
// them are tested bit by bit.
int OpenFlags(uint32 openMode)
{
  int flags = O_RDONLY;
  if ((openMode & 3) == B_WRITE_ONLY)
    flags = O_WRONLY;
  else if ((openMode & 3) == B_READ_WRITE)
    flags = O_RDWR;
  if (openMode & B_CREATE_FILE)
    flags |= O_CREAT;
  if (openMode & B_FAIL_IF_EXISTS)
    flags |= O_EXCL;
  if (openMode & B_ERASE_FILE)
    flags |= O_TRUNC;
  return flags;
}

} // namespace

BFile::BFile(const char* path, uint32 openMode) { (void)SetTo(path, openMode); }

BFile::BFile(const entry_ref* ref, uint32 openMode) { (void)SetTo(ref, openMode); }

status_t BFile::SetTo(const char* path, uint32 openMode)
{
  mode = openMode;
  if (status_t error = Open(path, OpenFlags(openMode)); error != B_OK)
    return error;
  struct stat info;
  // The system lets a directory be opened for reading, so it can be told apart only now. Fail
  // closes the descriptor again.
  if (fstat(Descriptor(), &info) == 0 && S_ISDIR(info.st_mode))
    return Fail(B_IS_A_DIRECTORY);
  return B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
  char path[B_PATH_NAME_LENGTH];
  if (status_t error = PathOf(ref, path); error != B_OK)
    return Fail(error);
  return SetTo(path, openMode);
}

bool BFile::IsReadable() const
{
  return InitCheck() == B_OK && (mode & 3) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
  return InitCheck() == B_OK && (mode & 3) != B_READ_ONLY;
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size) const
{
  if (InitCheck() != B_OK)
    return B_NO_INIT;
  // Short reads are continued until size bytes or the end of the file. Asking for 100 bytes at 950
  // in a file of 1000 gets 50, then 0, and returns 50. An error gives its code even after some
  // bytes were read.
  size_t done = 0;
  while (done < size) {
    ssize_t count = pread(Descriptor(), static_cast<char*>(buffer) + done, size - done,
                          position + static_cast<off_t>(done));
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return status_from_errno(errno);
    if (count == 0)
      break;
    done += static_cast<size_t>(count);
  }
  return static_cast<ssize_t>(done);
}

status_t BFile::GetSize(off_t* size) const
{
  if (size == nullptr)
    return B_BAD_VALUE;
  if (InitCheck() != B_OK)
    return B_NO_INIT;
  struct stat info;
  if (fstat(Descriptor(), &info) != 0)
    return status_from_errno(errno);
  *size = info.st_size;
  return B_OK;
}
