#pragma once

// The working time of each processor, from the kernel's per-processor
// counters in the text format of /proc/stat.
//
// A processor's working time is the time of the reading minus its idle and
// iowait time: on a tickless kernel the idle counters are exact, while the
// work fields are samples taken by the scheduler tick and miss loads that run
// in step with it. A processor whose line is missing (offline) keeps its
// working time, and the time it was away never counts as work. The working
// time reported never decreases, but for one case: idle counters that leap
// ahead of the clock by more than their ticks and the read's timing explain
// have jumped, and the working time drops to what they say, so that a reader
// sees the counters go back and starts anew.
//
// Not thread-safe: the caller serialises every call.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SystemInfo.h"

class ProcessorTimes {
public:
  // How long a reading serves Fill instead of a new read. The counters move
  // in ticks of 10 ms and the charts pulse every 100 ms, their readings of
  // one pulse within a fraction of a millisecond: so one read serves a
  // whole pulse, and a shared reading is at most a tenth of a tick older
  // than a new one would be.
  static constexpr bigtime_t sharedFor = 1'000;

  // statPath holds the counters. possiblePath lists the processor numbers that
  // can exist ("0-14"); when it cannot be read, the table is sized from the
  // highest processor number of the first reading that has any. clock gives
  // the time of each reading to Fill.
  ProcessorTimes(const char* statPath, const char* possiblePath,
                 bigtime_t (*clock)() = system_time);
  ProcessorTimes(const ProcessorTimes&) = delete;
  ProcessorTimes& operator=(const ProcessorTimes&) = delete;

  // Fills info with the last reading, unchanged, while it is less than
  // sharedFor old; otherwise reads and updates anew, at the clock's time just
  // after the read. A failed reading comes back with info untouched, and is
  // never shared.
  [[nodiscard]] status_t Fill(system_info& info);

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
  // How far the working time may fall behind what was reported before the
  // counters count as jumped: ten ticks, far more than tick rounding and
  // a read held up between the read and its clock leave.
  static constexpr bigtime_t jumpAhead = 100'000;

  struct Processor {
    bigtime_t active = 0; // the working time reported
    bigtime_t away = 0;   // time since boot that is neither idle nor work
    uint64 seenIn = 0;    // the update that last found its line
    bool online = true;   // found by the previous update; assumed at first
  };

  // clockAdvanced: readTime is not before the previous update's.
  void Track(Processor& processor, bigtime_t readTime, uint64 idleTicks, bool clockAdvanced);
  void Report(system_info& info) const;
  bigtime_t TicksToMicroseconds(uint64 ticks) const;

  std::string statPath;
  std::unique_ptr<FILE, int (*)(FILE*)> file;
  std::vector<char> text;
  size_t textLength = 0;
  uint64 ticksPerSecond;
  std::vector<Processor> processors; // by processor number; sized once
  uint64 updates = 0;
  bigtime_t (*clock)();
  std::optional<bigtime_t> lastReadTime; // of the last Update that succeeded
};
