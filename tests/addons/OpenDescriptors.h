#pragma once

// How many descriptors the process holds open: the program keeps one info
// object per chart for as long as it runs, so each must not keep its own.

#include <filesystem>
#include <iterator>

inline long OpenDescriptors()
{
  return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                         std::filesystem::directory_iterator()));
}
