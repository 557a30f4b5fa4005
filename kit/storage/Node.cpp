/*
 * Owns one file descriptor and the status of the last attempt to open it. Open and Fail both begin
 * with Unset, so an old descriptor is closed before a new one takes its place, and a failed node
 * holds none.
 */
#include "Node.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "Entry.h"
#include "Path.h"

BNode::BNode(const char* path) { (void)SetTo(path); }

BNode::BNode(const entry_ref* ref) { (void)SetTo(ref); }

BNode::~BNode() { Unset(); }

status_t BNode::SetTo(const char* path) { return Open(path, O_RDONLY); }

status_t BNode::SetTo(const entry_ref* ref)
{
  char path[B_PATH_NAME_LENGTH];
  if (status_t error = PathOf(ref, path); error != B_OK)
    return Fail(error);
  return SetTo(path);
}

void BNode::Unset()
{
  if (fd >= 0)
    close(fd);
  fd = -1;
  status = B_NO_INIT;
}

status_t BNode::Open(const char* path, int flags)
{
  Unset();
  if (path == nullptr || path[0] == '\0')
    return Fail(B_BAD_VALUE);
  // The permissions, less the umask, matter only when flags ask for the file to be created.
  fd = open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0)
    return Fail(status_from_errno(errno));
  return status = B_OK;
}

status_t BNode::Fail(status_t error)
{
  Unset();
  return status = error;
}

// Going through BEntry refuses a ref whose folder has been replaced by another.
status_t BNode::PathOf(const entry_ref* ref, char (&path)[B_PATH_NAME_LENGTH])
{
  BEntry entry(ref);
  BPath resolved;
  if (status_t error = entry.GetPath(&resolved); error != B_OK)
    return error;
  if (std::strlen(resolved.Path()) >= sizeof path)
    return B_NAME_TOO_LONG;
  std::strcpy(path, resolved.Path());
  return B_OK;
}
