#pragma once

// Limits of names and paths, terminating NUL included, and how files open.

#include "SupportDefs.h"

// A leaf name: Linux allows 255 bytes.
constexpr int B_FILE_NAME_LENGTH = 256;
// A whole path: Linux's PATH_MAX, so every path the system accepts fits.
constexpr int B_PATH_NAME_LENGTH = 4096;

// How BFile opens a file. Without B_CREATE_FILE only an existing file opens.
enum : uint32 {
  B_READ_ONLY = 0x0000,
  B_WRITE_ONLY = 0x0001,
  B_READ_WRITE = 0x0002,
  B_CREATE_FILE = 0x0200,
  B_ERASE_FILE = 0x0400,
  B_FAIL_IF_EXISTS = 0x0800,
};
