#pragma once

// Memory: the share of memory in use (what the kernel could not hand out
// without swapping: MemTotal minus MemAvailable, never MemFree), of swap in
// use, of memory holding caches, and, where the kernel reports pressure, the
// share of time some task waited for memory.

#include <AddOnInfo.h>
#include <CounterRate.h>
#include <KeptOpenFile.h>

class MemoryInfo : public AddOnInfo {
public:
  MemoryInfo();

  float GetValue(int index) override;

private:
  float Pressure();

  KeptOpenFile meminfo;  // /proc/meminfo
  KeptOpenFile pressure; // /proc/pressure/memory, where it opens
  CounterRate stallRate; // microseconds stalled, per second
};
