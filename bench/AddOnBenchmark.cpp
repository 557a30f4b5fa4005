// One reading of the Tachlet add-on, loaded by its leaf name as the program
// loads it, and the two parts it is made of: reading the kernel's counters
// and bringing the processors up to date from their text.

#include <AddOnImage.h>
#include <MasterTarvoInfo.h>
#include <SystemInfo.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <unistd.h>

#include "AllocationCounter.h"
#include "ProcessorTimes.h"

namespace {

// A reading less than 20 ms after the previous one of the same processor
// repeats it without computing anything. To time real readings, every
// iteration reads the next (object, processor) pair of a pool so large that
// a pair comes round again only after more than 20 ms. Like the program's,
// the objects and their image are kept until the process ends.
struct ReadingPool {
  std::vector<MasterTarvoInfo*> objects;
  int processors = 0;
  size_t next = 0;
  size_t Pairs() const { return objects.size() * static_cast<size_t>(processors); }
};

constexpr size_t poolPairs = 4096;
constexpr bigtime_t shortestInterval = 20'000;

ReadingPool* MakePool()
{
  const image_id image = load_add_on("Tachlet");
  void* factory = nullptr;
  if (image < 0
      || get_image_symbol(image, InfoClassFactoryName, B_SYMBOL_TYPE_TEXT, &factory) != B_OK)
    return nullptr;
  auto* pool = new ReadingPool;
  MasterTarvoInfo* first = reinterpret_cast<InfoClassFactory>(factory)();
  pool->processors = first->NumberOfInfos();
  pool->objects.push_back(first);
  while (pool->Pairs() < poolPairs)
    pool->objects.push_back(reinterpret_cast<InfoClassFactory>(factory)());
  usleep(2 * shortestInterval); // the first round of readings is due too
  return pool;
}

void BM_TachletReading(benchmark::State& state)
{
  static ReadingPool* pool = MakePool();
  if (pool == nullptr || pool->processors == 0) {
    state.SkipWithError("cannot load add-ons/Tachlet beside the benchmark");
    return;
  }
  const int64 allocationsBefore = AllocationCount();
  const bigtime_t start = system_time();
  for (auto _ : state) {
    const size_t pair = pool->next;
    pool->next = pair + 1 == pool->Pairs() ? 0 : pair + 1;
    const int processor = static_cast<int>(pair % pool->processors);
    benchmark::DoNotOptimize(pool->objects[pair / pool->processors]->GetValue(processor));
  }
  const double perReading =
    static_cast<double>(system_time() - start) / static_cast<double>(state.iterations());
  const double gap = perReading * static_cast<double>(pool->Pairs());
  if (state.iterations() >= static_cast<benchmark::IterationCount>(pool->Pairs())
      && gap < shortestInterval)
    state.SkipWithError("pairs came round within 20 ms: repeats were timed, not readings");
  state.counters["allocations"] =
    benchmark::Counter(static_cast<double>(AllocationCount() - allocationsBefore),
                       benchmark::Counter::kAvgIterations);
  state.counters["gap_ms"] = gap / 1000.0;
}
BENCHMARK(BM_TachletReading);

// The kernel's counters read and brought up to date: most of a reading.
void BM_GetSystemInfo(benchmark::State& state)
{
  auto info = std::make_unique<system_info>();
  for (auto _ : state)
    benchmark::DoNotOptimize(get_system_info(info.get(), sizeof(system_info)));
}
BENCHMARK(BM_GetSystemInfo);

// The text of one read parsed and every processor tracked, without the read.
void BM_ProcessorTimesUpdate(benchmark::State& state)
{
  ProcessorTimes times("/proc/stat", "/sys/devices/system/cpu/possible");
  auto info = std::make_unique<system_info>();
  if (times.Read() != B_OK) {
    state.SkipWithError("cannot read /proc/stat");
    return;
  }
  bigtime_t now = system_time();
  for (auto _ : state)
    benchmark::DoNotOptimize(times.Update(now += 100'000, *info));
}
BENCHMARK(BM_ProcessorTimesUpdate);

} // namespace

BENCHMARK_MAIN();
