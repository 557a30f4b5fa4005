#pragma once

// Processor usage: one info per processor, the share of the time since the
// previous reading of that processor that it spent working, in percent.

#include <MasterTarvoInfo.h>
#include <SystemInfo.h>

#include <memory>

class ATarvoInfo : public MasterTarvoInfo {
public:
  // Where the readings come from: the system's counters and clock, or a
  // test's.
  using SystemInfoReader = status_t (*)(system_info* info, size_t size);
  using Clock = bigtime_t (*)();

  ATarvoInfo();
  ATarvoInfo(SystemInfoReader read, Clock clock);
  ~ATarvoInfo() override;

  // Ends the process, as the accessors do, for an index out of range. A
  // reading lies within 0 and 100. Across counters that moved backwards or
  // by more than the time that passed, it is the previous reading again,
  // and the next one starts from the counters as they are now.
  float GetValue(int index) override;

private:
  SystemInfoReader read;
  Clock clock;
  system_info sysInfo;                    // refilled on every reading
  std::unique_ptr<bigtime_t[]> prevActive; // per processor, at its last reading
  std::unique_ptr<bigtime_t[]> prevTime;
  bigtime_t currentTime = 0;              // of the latest reading of any index
  bigtime_t currentActive = 0;
  std::unique_ptr<float[]> prevValue;     // what the last reading returned
};
