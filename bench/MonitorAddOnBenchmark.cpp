// A reading of each monitor add-on, loaded from add-ons/ beside the
// benchmark as the program loads it, against a bare pread of the file that
// reading reads, measured in the same run: each iteration times one
// GetValue and one pread of that file, one after the other, so that both
// see the same machine. The iteration time is the reading's; "ratio" is the
// reading's time over the pread's, and "allocations" counts operator new
// per reading. Run with --benchmark_repetitions for the spread of the ratio.

#include <AddOnImage.h>
#include <MasterTarvoInfo.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "AllocationCounter.h"

namespace {

using Clock = std::chrono::steady_clock;

// A state folder and, for a machine without sensors, a fake sensor of the
// benchmark's own, for the life of the process.
struct Scratch {
  Scratch()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "addon-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
  }
  ~Scratch()
  {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

Scratch& TheScratch()
{
  static Scratch scratch;
  return scratch;
}

// A new object of the add-on leaf; the image and the objects stay, as the
// program keeps those of its charts.
MasterTarvoInfo* Make(const char* leaf)
{
  (void)TheScratch();
  const image_id image = load_add_on(leaf);
  void* factory = nullptr;
  if (image < 0 || get_image_symbol(image, InfoClassFactoryName, B_SYMBOL_TYPE_TEXT, &factory) != B_OK)
    return nullptr;
  return reinterpret_cast<InfoClassFactory>(factory)();
}

// Times info's reading of index against a pread of path.
void TimeAgainstPread(benchmark::State& state, MasterTarvoInfo* info, int index, const std::string& path)
{
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (info == nullptr || index >= info->NumberOfInfos() || file < 0) {
    state.SkipWithError(("no reading, or cannot open " + path).c_str());
    if (file >= 0)
      close(file);
    return;
  }
  state.SetLabel(std::string(info->Name(index)) + " / pread " + path);
  auto buffer = std::make_unique<char[]>(64 * 1024);
  double readings = 0;
  double preads = 0;
  int64_t readingAllocations = 0;
  for (auto _ : state) {
    const int64_t before = AllocationCount();
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(info->GetValue(index));
    const Clock::time_point read = Clock::now();
    readingAllocations += AllocationCount() - before;
    benchmark::DoNotOptimize(pread(file, buffer.get(), 64 * 1024, 0));
    const Clock::time_point end = Clock::now();
    const double reading = std::chrono::duration<double>(read - start).count();
    readings += reading;
    preads += std::chrono::duration<double>(end - read).count();
    state.SetIterationTime(reading);
  }
  close(file);
  state.counters["ratio"] = readings / preads;
  state.counters["pread_us"] =
    benchmark::Counter(preads * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["allocations"] =
    benchmark::Counter(static_cast<double>(readingAllocations), benchmark::Counter::kAvgIterations);
}

// The index of the info named name; past the end when there is none.
int IndexOf(MasterTarvoInfo* info, const std::string& name)
{
  for (int index = 0; info != nullptr && index < info->NumberOfInfos(); ++index)
    if (name == info->Name(index))
      return index;
  return info != nullptr ? info->NumberOfInfos() : 0;
}

void BM_MemoryUsed(benchmark::State& state)
{
  static MasterTarvoInfo* info = Make("Memory");
  TimeAgainstPread(state, info, IndexOf(info, "Memory used"), "/proc/meminfo");
}
BENCHMARK(BM_MemoryUsed)->UseManualTime();

void BM_MemoryPressure(benchmark::State& state)
{
  static MasterTarvoInfo* info = Make("Memory");
  TimeAgainstPread(state, info, IndexOf(info, "Memory pressure"), "/proc/pressure/memory");
}
BENCHMARK(BM_MemoryPressure)->UseManualTime();

void BM_FreeThreads(benchmark::State& state)
{
  static MasterTarvoInfo* info = Make("Threads");
  TimeAgainstPread(state, info, IndexOf(info, "Free threads"), "/proc/loadavg");
}
BENCHMARK(BM_FreeThreads)->UseManualTime();

void BM_ProcessCreations(benchmark::State& state)
{
  static MasterTarvoInfo* info = Make("Threads");
  TimeAgainstPread(state, info, IndexOf(info, "Process creations"), "/proc/stat");
}
BENCHMARK(BM_ProcessCreations)->UseManualTime();

// The real sensors' first, else a fake one of the benchmark's own.
void BM_Temperature(benchmark::State& state)
{
  static std::string input;
  static MasterTarvoInfo* info = [] {
    MasterTarvoInfo* real = Make("Temperature");
    if (real != nullptr && real->NumberOfInfos() > 0) {
      for (const auto& monitor : std::filesystem::directory_iterator("/sys/class/hwmon")) {
        const std::filesystem::path first = monitor.path() / "temp1_input";
        if (std::filesystem::exists(first)) {
          input = first.string();
          break;
        }
      }
      return real;
    }
    const std::filesystem::path root = TheScratch().folder / "machine";
    std::filesystem::create_directories(root / "sys/class/hwmon/hwmon0");
    std::ofstream(root / "sys/class/hwmon/hwmon0/name") << "fake\n";
    std::ofstream(root / "sys/class/hwmon/hwmon0/temp1_input") << "45000\n";
    input = (root / "sys/class/hwmon/hwmon0/temp1_input").string();
    setenv("VANTLER_ADDON_ROOT", root.c_str(), 1);
    MasterTarvoInfo* fake = Make("Temperature");
    unsetenv("VANTLER_ADDON_ROOT");
    return fake;
  }();
  TimeAgainstPread(state, info, 0, input);
}
BENCHMARK(BM_Temperature)->UseManualTime();

void BM_NetworkReceive(benchmark::State& state)
{
  static MasterTarvoInfo* info = Make("Network");
  TimeAgainstPread(state, info, IndexOf(info, "lo receive"), "/proc/net/dev");
}
BENCHMARK(BM_NetworkReceive)->UseManualTime();

void BM_DiskWrite(benchmark::State& state)
{
  static MasterTarvoInfo* info = Make("Disk");
  std::string disk;
  if (info != nullptr && info->NumberOfInfos() > 0) {
    disk = info->Name(1);
    disk = disk.substr(0, disk.rfind(' '));
  }
  TimeAgainstPread(state, info, 1, "/sys/block/" + disk + "/stat");
}
BENCHMARK(BM_DiskWrite)->UseManualTime();

void BM_DiskBusy(benchmark::State& state)
{
  static MasterTarvoInfo* info = Make("Disk");
  std::string disk;
  if (info != nullptr && info->NumberOfInfos() > 0) {
    disk = info->Name(2);
    disk = disk.substr(0, disk.rfind(' '));
  }
  TimeAgainstPread(state, info, 2, "/sys/block/" + disk + "/stat");
}
BENCHMARK(BM_DiskBusy)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
