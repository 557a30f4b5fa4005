/*
 * Reads the monotonic clock in microseconds and fills the processors' working times from one
 * process-wide counter reader, which a mutex keeps to one caller at a time.
 */
#include "SystemInfo.h"

#include <mutex>

#include <time.h>

#include "ProcessorTimes.h"

bigtime_t system_time()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<bigtime_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

namespace {

struct ProcessCounters {
  std::mutex lock; // guards times
  ProcessorTimes times{"/proc/stat", "/sys/devices/system/cpu/possible"};
};

ProcessCounters& Counters()
{
  // The first call constructs it; threads racing here wait for that one construction.
  static ProcessCounters counters;
  return counters;
}

} // namespace

status_t get_system_info(system_info* info, size_t size)
{
  if (info == nullptr || size < sizeof(system_info))
    return B_BAD_VALUE;
  ProcessCounters& counters = Counters();
  // Callers held here by another's read are then given that reading.
  std::scoped_lock lock(counters.lock);
  return counters.times.Fill(*info);
}
