#pragma once

// The rate of a kernel counter that only ever grows: its change since the
// previous reading over the monotonic time between the two.

#include <cstdint>

// Nanoseconds on the monotonic clock, which steps neither with the wall clock
// nor back.
int64_t MonotonicNanoseconds();

class CounterRate {
public:
  // The counter's change per second since the previous Update (or Start).
  // The first Update without a Start gives 0 and only takes a baseline. A
  // counter that went down was reset (a device that came back, a driver
  // reloaded): that interval reads 0 and the new value is the baseline. When
  // no time has passed the previous rate stands and the baseline stays.
  double Update(uint64_t counter, int64_t now = MonotonicNanoseconds());

  // Takes a baseline without giving a rate.
  void Start(uint64_t counter, int64_t now = MonotonicNanoseconds());

  // Forgets the baseline: for a counter that went away, so that its return
  // is not measured against its past.
  void Forget() { started = false; }

private:
  uint64_t lastCounter = 0;
  int64_t lastTime = 0;
  double lastRate = 0;
  bool started = false;
};
