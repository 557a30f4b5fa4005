#include "BusyTime.h"

#include <algorithm>

namespace {

constexpr int64_t window = 1'000'000'000; // nanoseconds

} // namespace

float BusyTime::Update(uint64_t busyMilliseconds, int64_t now)
{
  // The oldest sample still needed: the newest one at least a window old.
  const Sample* from = nullptr;
  for (size_t back = 0; back < count; ++back) {
    const Sample& sample = samples[(newest + samples.size() - back) % samples.size()];
    from = &sample;
    if (now - sample.time >= window)
      break;
  }
  float busy = 0;
  if (from != nullptr && busyMilliseconds < from->busy) {
    count = 0; // reset: start again from this sample
  } else if (from != nullptr && now > from->time) {
    const double elapsedMilliseconds = static_cast<double>(now - from->time) / 1e6;
    const double share = static_cast<double>(busyMilliseconds - from->busy) / elapsedMilliseconds;
    busy = static_cast<float>(std::clamp(share * 100.0, 0.0, 100.0));
  }
  newest = (newest + 1) % samples.size();
  samples[newest] = {busyMilliseconds, now};
  count = std::min(count + 1, samples.size());
  return busy;
}
