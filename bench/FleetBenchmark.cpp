// The fleet add-on: a reading through GetValue of the add-on as the program
// loads it, beside a plain atomic load, the floor of any reading shared
// with a thread, and beside the floor of any reading through the contract:
// a GetValue that is one atomic load, called as the program calls it, by
// its virtual slot. Then one round of the reading thread's queries for 50
// machines of a local Prometheus (one node exporter scraped under 50
// instance labels), beside a query of one number from the same server.

#include <AddOnImage.h>
#include <FleetPoller.h>
#include <MasterTarvoInfo.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeFleet.h"
#include "FleetTesting.h"
#include "LocalPrometheus.h"

// AtomicInfo.cpp
MasterTarvoInfo* MakeAtomicInfo();

namespace {

using namespace std::chrono_literals;

// The add-on, asked for the machines of a fake server; kept, with its
// reading thread, until the process ends, as the program keeps a chart's.
MasterTarvoInfo* FleetObject()
{
  static MasterTarvoInfo* info = [] () -> MasterTarvoInfo* {
    static FakeFleet fleet;
    fleet.Set("bench:9100", {"42", "24"});
    char name[] = "/tmp/fleet-bench-XXXXXX";
    const std::string folder = mkdtemp(name);
    std::filesystem::create_directories(folder + "/config/vantler");
    std::ofstream(folder + "/config/vantler/fleet.conf") << "url = " << fleet.Url() << "\n";
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    const image_id image = load_add_on("Fleet");
    void* factory = nullptr;
    if (image < 0
        || get_image_symbol(image, InfoClassFactoryName, B_SYMBOL_TYPE_TEXT, &factory) != B_OK)
      return nullptr;
    MasterTarvoInfo* made = reinterpret_cast<InfoClassFactory>(factory)();
    if (made == nullptr || made->NumberOfInfos() == 0)
      return nullptr;
    for (int i = 0; i < 100 && made->GetValue(0) != 42.0f; ++i)
      std::this_thread::sleep_for(20ms);
    return made;
  }();
  return info;
}

void BM_PlainAtomicLoad(benchmark::State& state)
{
  static std::atomic<float> reading = 42.0f;
  for (auto _ : state)
    benchmark::DoNotOptimize(reading.load(std::memory_order_relaxed));
}
BENCHMARK(BM_PlainAtomicLoad);

void BM_AtomicLoadThroughTheContract(benchmark::State& state)
{
  const std::unique_ptr<MasterTarvoInfo> info(MakeAtomicInfo());
  for (auto _ : state) {
    benchmark::DoNotOptimize(info.get());
    benchmark::DoNotOptimize(info->GetValue(0));
  }
}
BENCHMARK(BM_AtomicLoadThroughTheContract);

void BM_GetValue(benchmark::State& state)
{
  MasterTarvoInfo* info = FleetObject();
  if (info == nullptr) {
    state.SkipWithError("the fleet add-on did not load or list the fake machine");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(info);
    benchmark::DoNotOptimize(info->GetValue(0));
  }
}
BENCHMARK(BM_GetValue);

constexpr int machines = 50;

// A local Prometheus scraping one exporter as 50 machines, once they all
// read; null when it is not installed or does not start.
LocalPrometheus* Fleet50()
{
  static std::unique_ptr<LocalPrometheus> local = [] {
    if (!LocalPrometheus::Missing().empty())
      return std::unique_ptr<LocalPrometheus>();
    auto started = std::make_unique<LocalPrometheus>();
    const int port = started->StartExporter();
    std::vector<LocalPrometheus::Target> targets;
    for (int i = 0; i < machines; ++i)
      targets.push_back({"machine-" + std::to_string(i), port});
    if (port == 0 || !started->StartServer(targets, "1s")
        || !started->WaitForSamples(FleetPoller::CpuQuery(1000, ""), machines, 60s))
      return std::unique_ptr<LocalPrometheus>();
    return started;
  }();
  return local.get();
}

void BM_QueryOneNumber(benchmark::State& state)
{
  LocalPrometheus* local = Fleet50();
  if (local == nullptr) {
    state.SkipWithError("no local Prometheus (packages prometheus, prometheus-node-exporter)");
    return;
  }
  PrometheusClient client(SettingsFor(local->Url()));
  for (auto _ : state)
    benchmark::DoNotOptimize(client.Query("vector(1)"));
}
BENCHMARK(BM_QueryOneNumber)->Unit(benchmark::kMillisecond);

void BM_QueryRoundOf50Machines(benchmark::State& state)
{
  LocalPrometheus* local = Fleet50();
  if (local == nullptr) {
    state.SkipWithError("no local Prometheus (packages prometheus, prometheus-node-exporter)");
    return;
  }
  FleetPoller poller(SettingsFor(local->Url()));
  std::vector<std::string> watched;
  for (int i = 0; i < machines; ++i)
    watched.push_back("machine-" + std::to_string(i));
  (void)poller.Poll(watched); // learns the scrape interval
  size_t read = 0;
  for (auto _ : state) {
    const FleetRound round = poller.Poll(watched);
    read = round.cpu.size() + round.memory.size();
  }
  if (read != 2 * machines)
    state.SkipWithError("a round read fewer than 50 machines");
  state.counters["readings"] = static_cast<double>(read);
}
BENCHMARK(BM_QueryRoundOf50Machines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
