#pragma once

// Small helpers the storage kit's sources share.

#include <cstdlib>
#include <cstring>
#include <memory>

struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

// Text that a C library call allocated with malloc.
using MallocText = std::unique_ptr<char, FreeDeleter>;

// "." and ".." stand for the folder itself and the one above; they are no
// entry's own name.
inline bool IsDotName(const char* leaf)
{
  return std::strcmp(leaf, ".") == 0 || std::strcmp(leaf, "..") == 0;
}
