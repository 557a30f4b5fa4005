// The least a reading through the contract can cost: GetValue as one
// atomic load. In a file of its own, so that the benchmark calling it
// knows no more of its type than the program knows of an add-on's.

#include <MasterTarvoInfo.h>

#include <atomic>

namespace {

class AtomicInfo : public MasterTarvoInfo {
public:
  float GetValue(int) override { return reading.load(std::memory_order_relaxed); }

private:
  std::atomic<float> reading = 42.0f;
};

} // namespace

MasterTarvoInfo* MakeAtomicInfo()
{
  return new AtomicInfo;
}
