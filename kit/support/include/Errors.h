#pragma once

// Status codes returned by the kits. B_OK is zero; every failure is negative.

#include <cstdint>

enum : std::int32_t {
  B_OK = 0,
  B_NO_ERROR = 0,

  B_ERROR = -1,
  B_NO_MEMORY = -0x7fff0000,
  B_BAD_VALUE,
  B_BAD_INDEX,
  B_BAD_TYPE,
  B_NAME_NOT_FOUND,
  B_NO_INIT,
  B_BUSY,
  B_TIMED_OUT,
  B_WOULD_BLOCK,
  B_INTERRUPTED,
  B_NOT_ALLOWED,
  B_PERMISSION_DENIED,
  B_UNSUPPORTED,
  B_MISMATCHED_VALUES,
  B_BUFFER_OVERFLOW,

  // Kernel: images, threads, ports.
  B_BAD_IMAGE_ID = -0x7ffe0000,
  B_MISSING_SYMBOL,
  B_BAD_THREAD_ID,
  B_BAD_PORT_ID,
  B_BAD_HANDLER,
  B_NOT_AN_EXECUTABLE,

  // Storage.
  B_ENTRY_NOT_FOUND = -0x7ffd0000,
  B_FILE_EXISTS,
  B_NOT_A_DIRECTORY,
  B_IS_A_DIRECTORY,
  B_NAME_TOO_LONG,
  B_LINK_LIMIT,
  B_DEVICE_FULL,
  B_READ_ONLY_DEVICE,
  B_FILE_ERROR,

  // Application: roster and launching.
  B_ALREADY_RUNNING = -0x7ffc0000,
  B_LAUNCH_FAILED,
  B_LAUNCH_FAILED_NO_PREFERRED_APP,
};

// The status that stands for a POSIX errno value: the named codes above where
// one fits, B_ERROR otherwise.
std::int32_t status_from_errno(int error);

// A short English description of a status code, for messages to the user.
const char* strstatus(std::int32_t status);
