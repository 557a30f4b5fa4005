#pragma once

// Disk: what each whole disk reads and writes, in MiB/s, and how busy it
// is, in percent, from /sys/block/<disk>/stat. Infos 3k, 3k + 1 and 3k + 2
// are disk k's reading, writing and busy share.

#include "BusyTime.h"

#include <AddOnInfo.h>
#include <CounterRate.h>
#include <KeptOpenFile.h>

#include <vector>

class DiskInfo : public AddOnInfo {
public:
  DiskInfo();

  float GetValue(int index) override;

private:
  std::vector<KeptOpenFile> stats; // by disk; closed for one that is gone
  std::vector<CounterRate> rates;  // sectors per second, by info
  std::vector<BusyTime> busy;      // by disk
};
