/*
 * Reads the monotonic clock and turns successive counter readings into a rate per second, keeping
 * an earlier reading as the baseline.
 */
#include "CounterRate.h"

#include <time.h>

int64_t MonotonicNanoseconds()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void CounterRate::Start(uint64_t counter, int64_t now)
{
  lastCounter = counter;
  lastTime = now;
  lastRate = 0;
  started = true;
}

double CounterRate::Update(uint64_t counter, int64_t now)
{
  if (!started || counter < lastCounter) {
    Start(counter, now);
    return 0;
  }
  if (now <= lastTime)
    return lastRate;
  // From 1000 to 1500 in 250'000'000 ns: 500 * 1e9 / 250'000'000 = 2000 per second.
  lastRate = static_cast<double>(counter - lastCounter) * 1e9 / static_cast<double>(now - lastTime);
  lastCounter = counter;
  lastTime = now;
  return lastRate;
}
