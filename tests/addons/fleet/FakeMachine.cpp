#include "FakeMachine.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The kernel counts processor time in ticks of 1/100 s.
constexpr long ticksPerSecond = 100;

} // namespace

FakeMachine::FakeMachine(const std::string& folder, int processors, int busy)
  : folder(folder), processors(processors), busy(busy)
{
  std::filesystem::create_directories(Procfs());
  std::filesystem::create_directories(Sysfs());
  std::ofstream(Procfs() + "/meminfo") << "MemTotal:        8000000 kB\n"
                                          "MemFree:         1000000 kB\n"
                                          "MemAvailable:    2000000 kB\n";
  Write(0);
  writer = std::thread([this] {
    const auto start = std::chrono::steady_clock::now();
    while (!stopping) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      Write(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  });
}

FakeMachine::~FakeMachine()
{
  stopping = true;
  writer.join();
}

void FakeMachine::Write(double seconds) const
{
  // The counters follow the clock, not the writes, so a late write only
  // delays a step and never changes a rate. A busy processor's idle time
  // stands still.
  const long elapsed = static_cast<long>(seconds * ticksPerSecond);
  const long baseline = 1000;
  std::string text;
  char line[160];
  std::snprintf(line, sizeof line, "cpu  %ld 0 0 %ld 0 0 0 0 0 0\n", baseline + elapsed * busy,
                baseline + elapsed * (processors - busy));
  text += line;
  for (int i = 0; i < processors; ++i) {
    const bool working = i < busy;
    std::snprintf(line, sizeof line, "cpu%d %ld 0 0 %ld 0 0 0 0 0 0\n", i,
                  working ? baseline + elapsed : baseline, working ? baseline : baseline + elapsed);
    text += line;
  }
  text += "intr 0\nctxt 0\nbtime 1700000000\nprocesses 1\nprocs_running 1\nprocs_blocked 0\n";
  // Whole files only: the exporter may read at any moment.
  const std::string next = Procfs() + "/stat.next";
  std::ofstream(next) << text;
  std::filesystem::rename(next, Procfs() + "/stat");
}
