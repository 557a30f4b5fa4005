// The fleet add-on at scale, against the tests' stand-in Prometheus (on
// 127.0.0.1) answering for 1000 machines, each figure beside the same for
// one machine, measured in the same run:
// - the reading thread as the program runs it: its own processor time per
//   round, from its thread clock, and how much the heap and the resident
//   memory grew from before the scan to after ten rounds, and over the ten
//   rounds alone;
// - one round of the thread's queries in the benchmark's own thread;
// - the scan the factory makes, in wall time, within its bounded request;
// - a reading of every info in turn, beside a plain atomic load.
// The heap figures run first: each loads the add-on afresh, and ends its
// thread with the unload.

#include <AddOnImage.h>
#include <FleetInfo.h>
#include <FleetPoller.h>
#include <MasterTarvoInfo.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <malloc.h>
#include <sys/types.h>

#include "FakeFleet.h"
#include "FleetTesting.h"
#include "LoadedFleet.h"

namespace {

using namespace std::chrono_literals;

std::string Instance(int k)
{
  return "machine-" + std::to_string(10000 + k) + ":9100";
}

std::vector<std::string> Instances(int machines)
{
  std::vector<std::string> instances;
  for (int k = 0; k < machines; ++k)
    instances.push_back(Instance(k));
  return instances;
}

// The stand-in server for machines machines, which answers every round
// with readings for all of them; kept for the run.
FakeFleet& StandIn(int machines)
{
  static std::map<int, std::unique_ptr<FakeFleet>> fleets;
  std::unique_ptr<FakeFleet>& fleet = fleets[machines];
  if (!fleet) {
    fleet = std::make_unique<FakeFleet>();
    for (int k = 0; k < machines; ++k)
      fleet->Set(Instance(k), {std::to_string(k % 100), "50", "host-" + std::to_string(10000 + k)});
  }
  return *fleet;
}

// The add-on, loaded from add-ons/ beside the benchmark, with settings
// that name the stand-in for machines machines.
struct FleetFor : LoadedFleet {
  explicit FleetFor(int machines) : LoadedFleet("Fleet")
  {
    Settings("url = " + StandIn(machines).Url() + "\n");
  }
};

// The processor clock of this process's thread named name; false when
// there is none.
bool ThreadClock(const char* name, clockid_t& clock)
{
  std::unique_ptr<DIR, int (*)(DIR*)> tasks(opendir("/proc/self/task"), closedir);
  if (!tasks)
    return false;
  while (const dirent* entry = readdir(tasks.get())) {
    std::string comm;
    std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm") >> comm;
    if (comm != name)
      continue;
    // A thread's clock by its id, as pthread_getcpuclockid makes it.
    const pid_t thread = static_cast<pid_t>(std::atol(entry->d_name));
    clock = static_cast<clockid_t>((~static_cast<unsigned>(thread) << 3) | 6);
    return true;
  }
  return false;
}

double Seconds(clockid_t clock)
{
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Resident memory of the process, in bytes.
double Resident()
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:"))
      return std::atof(line.c_str() + 6) * 1024.0;
  }
  return 0;
}

void BM_ReadingThread(benchmark::State& state)
{
  const int machines = static_cast<int>(state.range(0));
  FakeFleet& fleet = StandIn(machines);
  for (auto _ : state) {
    FleetFor loaded(machines);
    if (loaded.factory == nullptr) {
      state.SkipWithError("the fleet add-on did not load");
      return;
    }
    const size_t heapBefore = mallinfo2().uordblks;
    const double residentBefore = Resident();
    std::unique_ptr<MasterTarvoInfo> info(loaded.factory());
    if (info == nullptr || info->NumberOfInfos() != FleetInfo::summaryInfos + 2 * machines) {
      state.SkipWithError("the scan did not list every machine");
      return;
    }
    (void)info->GetValue(0);
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    for (int i = 0; i < 200 && (info->GetValue(2) != 50.0f || !ThreadClock("fleet", clock)); ++i)
      std::this_thread::sleep_for(10ms);
    if (info->GetValue(2) != 50.0f) {
      state.SkipWithError("no readings");
      return;
    }
    const size_t heapRead = mallinfo2().uordblks;
    const double residentRead = Resident();
    const size_t requestsBefore = fleet.Server().Requests().size();
    const double cpuBefore = Seconds(clock);
    std::this_thread::sleep_for(1050ms); // ten rounds, one each 100 ms
    const double cpu = Seconds(clock) - cpuBefore;
    const double rounds = static_cast<double>(fleet.Server().Requests().size() - requestsBefore) / 2;
    state.counters["round_cpu_ms"] = 1000 * cpu / rounds;
    state.counters["rounds"] = rounds;
    // From before the scan, and over the ten rounds alone.
    const auto heap = static_cast<double>(mallinfo2().uordblks);
    const double resident = Resident();
    state.counters["heap_MB"] = (heap - static_cast<double>(heapBefore)) / 1e6;
    state.counters["heap_rounds_MB"] = (heap - static_cast<double>(heapRead)) / 1e6;
    state.counters["resident_MB"] = (resident - residentBefore) / 1e6;
    state.counters["resident_rounds_MB"] = (resident - residentRead) / 1e6;
    benchmark::DoNotOptimize(info->GetValue(1));
  }
}
BENCHMARK(BM_ReadingThread)->Arg(1)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QueryRound(benchmark::State& state)
{
  const int machines = static_cast<int>(state.range(0));
  FleetPoller poller(SettingsFor(StandIn(machines).Url()));
  const std::vector<std::string> watched = Instances(machines);
  (void)poller.Poll(watched); // learns the scrape interval
  size_t read = 0;
  for (auto _ : state) {
    const FleetRound round = poller.Poll(watched);
    read = round.cpu.size() + round.memory.size();
  }
  if (read != 2u * machines)
    state.SkipWithError("a round read fewer machines than there are");
}
BENCHMARK(BM_QueryRound)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state)
{
  const int machines = static_cast<int>(state.range(0));
  FleetFor loaded(machines);
  if (loaded.factory == nullptr) {
    state.SkipWithError("the fleet add-on did not load");
    return;
  }
  for (auto _ : state) {
    const std::unique_ptr<MasterTarvoInfo> info(loaded.factory());
    if (info == nullptr || info->NumberOfInfos() != FleetInfo::summaryInfos + 2 * machines) {
      state.SkipWithError("the scan did not list every machine");
      return;
    }
  }
}
BENCHMARK(BM_Scan)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainAtomicLoads(benchmark::State& state)
{
  static std::vector<std::atomic<float>> readings(FleetInfo::summaryInfos + 2000);
  size_t index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(readings[index].load(std::memory_order_relaxed));
    index = index + 1 == readings.size() ? 0 : index + 1;
  }
}
BENCHMARK(BM_PlainAtomicLoads);

void BM_GetValueOfEveryInfo(benchmark::State& state)
{
  static FleetFor loaded(1000);
  static MasterTarvoInfo* info = loaded.factory != nullptr ? loaded.factory() : nullptr;
  if (info == nullptr || info->NumberOfInfos() != FleetInfo::summaryInfos + 2000) {
    state.SkipWithError("the scan did not list every machine");
    return;
  }
  (void)info->GetValue(0);
  int index = 0;
  const int count = info->NumberOfInfos();
  for (auto _ : state) {
    benchmark::DoNotOptimize(info);
    benchmark::DoNotOptimize(info->GetValue(index));
    index = index + 1 == count ? 0 : index + 1;
  }
}
BENCHMARK(BM_GetValueOfEveryInfo);

} // namespace

BENCHMARK_MAIN();
