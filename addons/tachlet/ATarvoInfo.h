#pragma once

// Processor usage: one info per processor, the share of the time since the
// previous reading of that processor that it spent working, in percent.

#include <MasterTarvoInfo.h>
#include <SystemInfo.h>

#include <memory>

class ATarvoInfo : public MasterTarvoInfo {
public:
  ATarvoInfo();
  ~ATarvoInfo() override;

  // Ends the process, as the accessors do, for an index out of range.
  float GetValue(int index) override;

private:
  system_info sysInfo;                    // refilled on every reading
  std::unique_ptr<bigtime_t[]> prevActive; // per processor, at its last reading
  std::unique_ptr<bigtime_t[]> prevTime;
  bigtime_t currentTime = 0;              // of the latest reading of any index
  bigtime_t currentActive = 0;
  std::unique_ptr<float[]> prevValue;     // what the last reading returned
};
