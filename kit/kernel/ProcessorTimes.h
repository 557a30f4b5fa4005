#pragma once

// The working time of each processor, from the kernel's per-processor
// counters in the text format of /proc/stat.
//
// A processor's working time is the time of the reading minus its idle and
// iowait time: on a tickless kernel the idle counters are exact, while the
// work fields are samples taken by the scheduler tick and miss loads that run
// in step with it. A processor whose line is missing (offline) keeps its
// working time, and the time it was away never counts as work.
//
// Not thread-safe: the caller serialises every call.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SystemInfo.h"

class ProcessorTimes {
public:
  // statPath holds the counters. possiblePath lists the processor numbers that
  // can exist ("0-14"); when it cannot be read, the table is sized from the
  // highest processor number of the first reading that has any.
  ProcessorTimes(const char* statPath, const char* possiblePath);
  ProcessorTimes(const ProcessorTimes&) = delete;
  ProcessorTimes& operator=(const ProcessorTimes&) = delete;

  // Reads the whole counter file again in one read. The file stays open
  // between calls; the buffer grows when the file fills it.
  [[nodiscard]] status_t Read();

  // Brings every processor up to the text of the last Read, taken at
  // readTime (system_time() just after the read), and fills info. Fails with
  // B_ERROR, info and every processor untouched, when that text held no
  // processor line.
  // Allocates nothing once the table is sized.
  [[nodiscard]] status_t Update(bigtime_t readTime, system_info& info);

private:
  struct Processor {
    bigtime_t active = 0; // the working time reported; never decreases
    bigtime_t away = 0;   // time since boot that is neither idle nor work
    uint64 seenIn = 0;    // the update that last found its line
    bool online = true;   // found by the previous update; assumed at first
  };

  void Track(Processor& processor, bigtime_t readTime, uint64 idleTicks);
  bigtime_t TicksToMicroseconds(uint64 ticks) const;

  std::string statPath;
  std::unique_ptr<FILE, int (*)(FILE*)> file;
  std::vector<char> text;
  size_t textLength = 0;
  uint64 ticksPerSecond;
  std::vector<Processor> processors; // by processor number; sized once
  uint64 updates = 0;
};
