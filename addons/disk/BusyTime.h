#pragma once

// A disk's busy share over about the last second. The kernel counts the
// time a disk had requests in flight (io_ticks, milliseconds) in jiffies, so
// a reading over a tenth of a second would jump in steps of a whole tick or
// more; over a second those steps fall to a few percent.

#include <array>
#include <cstddef>
#include <cstdint>

class BusyTime {
public:
  // The percentage of the time between the newest kept sample that is at
  // least a second older than now (else the oldest kept one) and now during
  // which the disk was busy, 0 to 100. Keeps this sample. 0 at the first
  // sample, and over an interval in which the counter went down.
  float Update(uint64_t busyMilliseconds, int64_t now);

  // Forgets every sample: for a disk that went away.
  void Forget() { count = 0; }

private:
  struct Sample {
    uint64_t busy;
    int64_t time; // monotonic nanoseconds
  };
  // Ten samples a second at the charts' pulse, with room for faster readers.
  std::array<Sample, 32> samples{};
  size_t newest = 0;
  size_t count = 0;
};
