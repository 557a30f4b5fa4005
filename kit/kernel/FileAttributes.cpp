#include "FileAttributes.h"

#include <linux/limits.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

struct attr_dir {
  std::vector<std::string> names;
  size_t next = 0;
};

namespace {

constexpr char userPrefix[] = "user.";
constexpr size_t userPrefixLength = sizeof userPrefix - 1;

// The extended attribute's name for a read or write of length bytes of
// buffer at pos; false (errno EINVAL) for no name, a negative position or
// no buffer.
bool FullName(const char* attribute, off_t pos, const void* buffer, size_t length,
              std::string* name)
{
  if (attribute == nullptr || *attribute == '\0' || pos < 0 ||
      (buffer == nullptr && length > 0)) {
    errno = EINVAL;
    return false;
  }
  *name = std::string(userPrefix) + attribute;
  return true;
}

// The whole list of names that list gives, NUL-separated; false with errno
// set when it fails. The list may grow between asking its size and reading
// it, so a short buffer is asked again.
template <typename List>
bool ReadNames(List list, std::vector<char>* names)
{
  for (;;) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0)
      return false;
    names->resize(static_cast<size_t>(size));
    if (size == 0)
      return true;
    const ssize_t read = list(names->data(), names->size());
    if (read >= 0) {
      names->resize(static_cast<size_t>(read));
      return true;
    }
    if (errno != ERANGE)
      return false;
  }
}

// The stored value of name; false with errno set when it cannot be read.
bool ReadValue(int fd, const std::string& name, std::vector<char>* value)
{
  for (;;) {
    const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0)
      return false;
    value->resize(static_cast<size_t>(size));
    if (size == 0)
      return true;
    const ssize_t read = fgetxattr(fd, name.c_str(), value->data(), value->size());
    if (read >= 0) {
      value->resize(static_cast<size_t>(read));
      return true;
    }
    if (errno != ERANGE)
      return false;
  }
}

// A directory of the user attributes among names. A file system without
// user attributes may still list others (security.*), so when it lists no
// user attribute, asking for one tells whether it keeps any.
template <typename List, typename Get>
attr_dir* OpenAttrDir(List list, Get get)
{
  std::vector<char> names;
  if (!ReadNames(list, &names))
    return nullptr;
  auto* dir = new attr_dir;
  for (size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const size_t length = strnlen(name, names.size() - at);
    if (length > userPrefixLength && std::strncmp(name, userPrefix, userPrefixLength) == 0)
      dir->names.emplace_back(name + userPrefixLength, length - userPrefixLength);
    at += length + 1;
  }
  if (dir->names.empty() && get("user.mime_type") < 0 && errno == ENOTSUP) {
    delete dir;
    return nullptr;
  }
  return dir;
}

} // namespace

attr_dir* fs_open_attr_dir(const char* path)
{
  if (path == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  return OpenAttrDir([path](char* list, size_t size) { return listxattr(path, list, size); },
                     [path](const char* name) { return getxattr(path, name, nullptr, 0); });
}

attr_dir* fs_fopen_attr_dir(int fd)
{
  return OpenAttrDir([fd](char* list, size_t size) { return flistxattr(fd, list, size); },
                     [fd](const char* name) { return fgetxattr(fd, name, nullptr, 0); });
}

const char* fs_read_attr_dir(attr_dir* dir)
{
  if (dir == nullptr || dir->next >= dir->names.size())
    return nullptr;
  return dir->names[dir->next++].c_str();
}

void fs_rewind_attr_dir(attr_dir* dir)
{
  if (dir != nullptr)
    dir->next = 0;
}

int fs_close_attr_dir(attr_dir* dir)
{
  if (dir == nullptr) {
    errno = EINVAL;
    return -1;
  }
  delete dir;
  return 0;
}

ssize_t fs_write_attr(int fd, const char* attribute, uint32, off_t pos, const void* buffer,
                      size_t length)
{
  std::string name;
  if (!FullName(attribute, pos, buffer, length, &name))
    return -1;
  if (pos == 0) {
    if (fsetxattr(fd, name.c_str(), buffer, length, 0) != 0)
      return -1;
    return static_cast<ssize_t>(length);
  }
  // Linux keeps no value longer than XATTR_SIZE_MAX.
  const auto start = static_cast<size_t>(pos);
  if (start > XATTR_SIZE_MAX || length > XATTR_SIZE_MAX - start) {
    errno = E2BIG;
    return -1;
  }
  std::vector<char> value;
  if (!ReadValue(fd, name, &value) && errno != ENODATA)
    return -1;
  if (value.size() < start + length)
    value.resize(start + length, '\0');
  if (length > 0)
    std::memcpy(value.data() + start, buffer, length);
  if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
    return -1;
  return static_cast<ssize_t>(length);
}

ssize_t fs_read_attr(int fd, const char* attribute, uint32, off_t pos, void* buffer,
                     size_t length)
{
  std::string name;
  if (!FullName(attribute, pos, buffer, length, &name))
    return -1;
  std::vector<char> value;
  if (!ReadValue(fd, name, &value))
    return -1;
  const auto start = static_cast<size_t>(pos);
  if (start >= value.size())
    return 0;
  const size_t count = std::min(length, value.size() - start);
  if (count > 0)
    std::memcpy(buffer, value.data() + start, count);
  return static_cast<ssize_t>(count);
}

int fs_remove_attr(int fd, const char* attribute)
{
  std::string name;
  if (!FullName(attribute, 0, nullptr, 0, &name))
    return -1;
  return fremovexattr(fd, name.c_str());
}
