#pragma once

// Threads: how many more threads the kernel would start (the lower of its
// thread limit and its largest process id, minus the threads that run now),
// how many processes there are, and how many the system starts a second.

#include <AddOnInfo.h>
#include <CounterRate.h>
#include <KeptOpenFile.h>

#include <cstdint>
#include <memory>
#include <string>

class ThreadsInfo : public AddOnInfo {
public:
  ThreadsInfo();

  float GetValue(int index) override;

private:
  float FreeThreads();
  float Processes();
  float ProcessCreations();
  int64_t CountProcesses();

  int64_t threadLimit = 0;
  KeptOpenFile loadavg; // /proc/loadavg: "0.5 0.4 0.3 2/237 21541"
  KeptOpenFile stat;    // /proc/stat: "processes 123456"
  CounterRate creationRate;
  // /proc, listed again at most once a second, opened for each listing: the
  // program keeps an object per chart for good, and a descriptor kept by
  // each would pile up.
  std::string processFolder;
  std::unique_ptr<char[]> entries; // the listing's buffer
  int64_t processCount = 0;
  int64_t countedAt = 0; // monotonic nanoseconds; 0 before the first count
};
