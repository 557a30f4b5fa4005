#pragma once

// The kernel's id of the calling thread, as loopers report their threads.

#include <unistd.h>

#include "SupportDefs.h"

inline thread_id CurrentThreadId()
{
  static thread_local const thread_id id = static_cast<thread_id>(gettid());
  return id;
}
