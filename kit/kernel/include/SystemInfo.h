#pragma once

// The system clock and the working time of each processor.

#include <cstddef>

#include "SupportDefs.h"

// Processors a system_info can describe. A machine with more possible
// processors reports the first B_MAX_CPU_COUNT of them.
constexpr int32 B_MAX_CPU_COUNT = 1024;

struct cpu_info {
  // Microseconds this processor has worked since boot. It stands still
  // while the processor is offline, and never decreases unless the kernel's
  // counters jump (its idle time leaping ahead of the clock): then it goes
  // back, and a rate taken across the jump means nothing.
  bigtime_t active_time;
};

struct system_info {
  // Processors that can exist on this machine, online or not. Index i of
  // cpu_infos is processor number i, for as long as the process runs.
  int32 cpu_count;
  cpu_info cpu_infos[B_MAX_CPU_COUNT];
};

// Microseconds since boot, from the monotonic clock.
bigtime_t system_time();

// Fills cpu_count and cpu_infos[0] to cpu_infos[cpu_count - 1]. size is the
// size of the caller's record: B_BAD_VALUE when info is null or size is less
// than sizeof(system_info). When the processor counters cannot be read, the
// error comes back and info is left as it was. Safe from any thread.
//
// A call that comes less than a millisecond after a reading is given that
// same reading, its working times those of the moment it was read: one read
// of the kernel's counters serves all the charts of a pulse. The time of a
// rate taken as system_time() after the call may thus run up to a
// millisecond ahead of the counters.
[[nodiscard]] status_t get_system_info(system_info* info, size_t size);
