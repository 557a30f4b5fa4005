// Readings of the Tachlet add-on, loaded by its leaf name as the program
// loads it: one alone, and the four of a pulse of four charts, which share one
// read of the kernel's counters. Then the parts a reading is made of: reading
// the counters and bringing the processors up to date from their text.

#include <AddOnImage.h>
#include <MasterTarvoInfo.h>
#include <SystemInfo.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "AllocationCounter.h"
#include "ProcessorTimes.h"

namespace {

// A reading less than 20 ms after the previous one of the same processor
// repeats it without computing anything. To time real readings, each reading
// is made of the next object of a pool so large that an object comes round
// again only after more than 20 ms. Like the program's, the objects and their
// image are kept until the process ends.
struct ReadingPool {
  std::vector<MasterTarvoInfo*> objects;
  int processors = 0;
  size_t next = 0;
};

constexpr size_t poolObjects = 256;
constexpr bigtime_t shortestInterval = 20'000;

ReadingPool* MakePool()
{
  const image_id image = load_add_on("Tachlet");
  void* factory = nullptr;
  if (image < 0
      || get_image_symbol(image, InfoClassFactoryName, B_SYMBOL_TYPE_TEXT, &factory) != B_OK)
    return nullptr;
  auto* pool = new ReadingPool;
  while (pool->objects.size() < poolObjects)
    pool->objects.push_back(reinterpret_cast<InfoClassFactory>(factory)());
  pool->processors = pool->objects.front()->NumberOfInfos();
  usleep(2 * shortestInterval); // the first round of readings is due too
  return pool;
}

using Clock = std::chrono::steady_clock; // the monotonic clock, as system_time

// Times body() alone, each time once the last reading of get_system_info can
// no longer be shared, so that each iteration reads /proc/stat anew: as the
// program does, whose charts pulse every 100 ms.
// The wait of each iteration is not timed: benchmarks of it run a fixed count,
// or the framework would run on until the timed part alone filled its time.
template <typename Body>
void TimeAfterSharing(benchmark::State& state, Body body)
{
  Clock::time_point lastEnd = Clock::now();
  for (auto _ : state) {
    // The last reading was taken before lastEnd.
    std::this_thread::sleep_until(lastEnd + std::chrono::microseconds(ProcessorTimes::sharedFor));
    const Clock::time_point start = Clock::now();
    body();
    lastEnd = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(lastEnd - start).count());
  }
}

// Reads pool->objects[first + k] at index k for k below readings, and moves on.
void ReadRound(ReadingPool& pool, size_t readings)
{
  const size_t objects = pool.objects.size();
  for (size_t k = 0; k < readings; ++k) {
    const int index = static_cast<int>(k % static_cast<size_t>(pool.processors));
    benchmark::DoNotOptimize(pool.objects[(pool.next + k) % objects]->GetValue(index));
  }
  pool.next = (pool.next + readings) % objects;
}

// readings GetValue calls one after another, each of another object (chart)
// and another processor, as one pulse of that many charts makes them.
void TimeRounds(benchmark::State& state, size_t readings)
{
  static ReadingPool* pool = MakePool();
  if (pool == nullptr || pool->processors == 0) {
    state.SkipWithError("cannot load add-ons/Tachlet beside the benchmark");
    return;
  }
  const int64 allocationsBefore = AllocationCount();
  const bigtime_t start = system_time();
  TimeAfterSharing(state, [readings] { ReadRound(*pool, readings); });
  // An object comes round again after this long: it must be more than 20 ms.
  const double gap = static_cast<double>(system_time() - start)
                     / static_cast<double>(state.iterations())
                     * static_cast<double>(pool->objects.size() / readings);
  if (static_cast<size_t>(state.iterations()) * readings >= pool->objects.size()
      && gap < shortestInterval)
    state.SkipWithError("objects came round within 20 ms: repeats were timed, not readings");
  state.counters["allocations"] =
    benchmark::Counter(static_cast<double>(AllocationCount() - allocationsBefore),
                       benchmark::Counter::kAvgIterations);
  state.counters["gap_ms"] = gap / 1000.0;
}

// One chart's reading, the only one of its pulse.
void BM_TachletReading(benchmark::State& state)
{
  TimeRounds(state, 1);
}
BENCHMARK(BM_TachletReading)->UseManualTime()->Iterations(2000);

// One pulse of four charts: about the cost of one reading.
void BM_TachletFourChartPulse(benchmark::State& state)
{
  TimeRounds(state, 4);
}
BENCHMARK(BM_TachletFourChartPulse)->UseManualTime()->Iterations(2000);

// The kernel's counters read and brought up to date: most of a reading.
void BM_GetSystemInfo(benchmark::State& state)
{
  auto info = std::make_unique<system_info>();
  TimeAfterSharing(state, [&info] {
    benchmark::DoNotOptimize(get_system_info(info.get(), sizeof(system_info)));
  });
}
BENCHMARK(BM_GetSystemInfo)->UseManualTime()->Iterations(2000);

// Calls one after another: all but about one a millisecond share a reading.
void BM_GetSystemInfoShared(benchmark::State& state)
{
  auto info = std::make_unique<system_info>();
  for (auto _ : state)
    benchmark::DoNotOptimize(get_system_info(info.get(), sizeof(system_info)));
}
BENCHMARK(BM_GetSystemInfoShared);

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
