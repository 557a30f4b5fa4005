#pragma once

// A machine of known size and load for a node exporter to read: a procfs
// folder whose stat file counts the processor times of `processors`
// processors, the first `busy` of them working all the time and the rest
// idle, kept up to date from the clock by a thread of its own; and a
// meminfo with a quarter of the memory available.

#include <atomic>
#include <string>
#include <thread>

class FakeMachine {
public:
  // Memory in use, in percent, as meminfo says.
  static constexpr double memoryUsed = 75.0;

  FakeMachine(const std::string& folder, int processors, int busy);
  ~FakeMachine();
  FakeMachine(const FakeMachine&) = delete;
  FakeMachine& operator=(const FakeMachine&) = delete;

  std::string Procfs() const { return folder + "/proc"; }
  std::string Sysfs() const { return folder + "/sys"; }
  // The processor use, in percent, of the whole machine.
  double CpuUsed() const { return 100.0 * busy / processors; }

private:
  void Write(double seconds) const;

  std::string folder;
  int processors;
  int busy;
  std::atomic<bool> stopping = false;
  std::thread writer;
};
