#include "SharedFile.h"

#include "AddOnLog.h"
#include "FileText.h"

#include <cerrno>
#include <map>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Table {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<const SharedFile>> files; // by path
};

// Whether descriptor is open on what path names now: a device that went
// and came back has a file of the same name that is another.
bool StillAt(int descriptor, const std::string& path)
{
  struct stat opened = {};
  struct stat there = {};
  return fstat(descriptor, &opened) == 0 && stat(path.c_str(), &there) == 0 &&
         opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}

} // namespace

std::shared_ptr<const SharedFile> SharedFile::Open(const std::string& path)
{
  // Objects own their files: the table may go (the image unloaded) first.
  static Table table;
  std::scoped_lock guard(table.lock);
  std::weak_ptr<const SharedFile>& entry = table.files[path];
  if (std::shared_ptr<const SharedFile> shared = entry.lock(); shared != nullptr &&
      StillAt(shared->Descriptor(), path))
    return shared;
  const int descriptor = OpenForReading(path);
  if (descriptor < 0) {
    const int error = errno;
    if (error != ENOENT)
      LogOnce("cannot read " + path + ": " + OpenFailure(error));
    return nullptr;
  }
  auto opened = std::make_shared<const SharedFile>(descriptor);
  entry = opened;
  return opened;
}

SharedFile::~SharedFile()
{
  close(descriptor);
}
