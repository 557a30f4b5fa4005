/*
 * Aborts on any thread but the recorded one, or when none is.
 */
#include "ThreadCheck.h"

#include <cstdio>
#include <cstdlib>

void ThreadCheck::Require(const char* call) const
{
  if (IsCurrent())
    return;
  std::fprintf(stderr, "display server: %s called off the display thread\n", call);
  std::abort();
}
