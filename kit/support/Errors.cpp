/*
 * Translates errno values into the kit's status codes, and status codes into English text. The
 * first step merges some errors, so the text can be broader than the original cause: ENODATA
 * becomes B_ENTRY_NOT_FOUND and then reads "No such file or directory". Both functions are plain
 * switches without state, and both have a fallback for numbers they do not list.
 */
#include "Errors.h"

#include <cerrno>

// Expects errno's own positive value; a negated one such as -ENOENT matches no case and comes out
// as B_ERROR.
int32_t status_from_errno(int error)
{
  switch (error) {
  case 0: return B_OK;
  case ENOMEM: return B_NO_MEMORY;
  case EINVAL: return B_BAD_VALUE;
  case EBUSY: return B_BUSY;
  case ETIMEDOUT: return B_TIMED_OUT;
  // On Linux EWOULDBLOCK is the same number as EAGAIN, so it is covered here, and a case of its
  // own would not compile.
  case EAGAIN: return B_WOULD_BLOCK;
  case EINTR: return B_INTERRUPTED;
  case EPERM: return B_NOT_ALLOWED;
  case EACCES: return B_PERMISSION_DENIED;
  case ENOTSUP: return B_UNSUPPORTED;
  case ERANGE: return B_BUFFER_OVERFLOW;
  case E2BIG: return B_BUFFER_OVERFLOW;
  case ENOENT: return B_ENTRY_NOT_FOUND;
  // Linux reports a missing extended attribute this way, so an absent attribute and an absent file
  // give the same status.
  case ENODATA: return B_ENTRY_NOT_FOUND;
  case EEXIST: return B_FILE_EXISTS;
  case ENOTDIR: return B_NOT_A_DIRECTORY;
  case EISDIR: return B_IS_A_DIRECTORY;
  case ENAMETOOLONG: return B_NAME_TOO_LONG;
  case ELOOP: return B_LINK_LIMIT;
  case ENOSPC: return B_DEVICE_FULL;
  case EROFS: return B_READ_ONLY_DEVICE;
  case EBADF: return B_FILE_ERROR;
  default: return B_ERROR;
  }
}

// The result is a string literal: it is never null, stays valid for the life of the program and
// must not be freed.
const char* strstatus(int32_t status)
{
  switch (status) {
  case B_OK: return "No error";
  case B_ERROR: return "General error";
  case B_NO_MEMORY: return "Out of memory";
  case B_BAD_VALUE: return "Invalid argument";
  case B_BAD_INDEX: return "Index out of range";
  case B_BAD_TYPE: return "Wrong type";
  case B_NAME_NOT_FOUND: return "Name not found";
  case B_NO_INIT: return "Not initialised";
  case B_BUSY: return "Busy";
  case B_TIMED_OUT: return "Timed out";
  case B_WOULD_BLOCK: return "Operation would block";
  case B_INTERRUPTED: return "Interrupted";
  case B_NOT_ALLOWED: return "Operation not allowed";
  case B_PERMISSION_DENIED: return "Permission denied";
  case B_UNSUPPORTED: return "Not supported";
  case B_MISMATCHED_VALUES: return "Mismatched values";
  case B_BUFFER_OVERFLOW: return "Buffer too small";
  case B_BAD_IMAGE_ID: return "Invalid image";
  case B_MISSING_SYMBOL: return "Symbol not found";
  case B_BAD_THREAD_ID: return "Invalid thread";
  case B_BAD_PORT_ID: return "Target gone";
  case B_BAD_HANDLER: return "Invalid handler";
  case B_NOT_AN_EXECUTABLE: return "Not a loadable library";
  case B_ENTRY_NOT_FOUND: return "No such file or directory";
  case B_FILE_EXISTS: return "File exists";
  case B_NOT_A_DIRECTORY: return "Not a directory";
  case B_IS_A_DIRECTORY: return "Is a directory";
  case B_NAME_TOO_LONG: return "Name too long";
  case B_LINK_LIMIT: return "Too many symbolic links";
  case B_DEVICE_FULL: return "No space left on device";
  case B_READ_ONLY_DEVICE: return "Read-only file system";
  case B_FILE_ERROR: return "Bad file";
  case B_ALREADY_RUNNING: return "Already running";
  case B_LAUNCH_FAILED: return "Launch failed";
  case B_LAUNCH_FAILED_NO_PREFERRED_APP: return "No preferred application";
  // Differs from B_ERROR's text, so a number that is no listed status can be told from a general
  // failure.
  default: return "Unknown error";
  }
}
