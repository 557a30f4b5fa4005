#pragma once

// Whether a file is written to alone: writing to a file that has a second
// hard link changes it under its other name too, which may be in any folder.

#include <sys/stat.h>

inline bool IsSoleRegularFile(const struct stat& file)
{
  return S_ISREG(file.st_mode) && file.st_nlink == 1;
}
