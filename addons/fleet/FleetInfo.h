#pragma once

// The fleet's infos, in percent but for "Machines down": first the fleet
// as a whole in "Fleet summary" (indexes 0 to 4, in the order of
// summaryNames), then for the k-th machine of the server's name list
// "<machine> CPU usage" in "Fleet CPU usage" at index 5 + 2k and
// "<machine> memory used" in "Fleet memory usage" at 6 + 2k: a machine's
// indexes stay when machines come after it.

#include <AddOnInfo.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FleetMachines.h"
#include "FleetSettings.h"

class FleetInfo : public AddOnInfo {
public:
  static constexpr const char* summaryNames[] = {"Fleet CPU average", "Fleet CPU busiest",
                                                 "Fleet memory average", "Fleet memory fullest",
                                                 "Machines down"};
  static constexpr int summaryInfos = std::size(summaryNames);

  // The machines of the settings file's server, after those of its name
  // list, which keep their indexes: also while the server cannot be asked,
  // so that a chart made later still finds its info. No infos at all
  // without a machine.
  FleetInfo();

  // The latest reading, without a lock or any I/O. The first call hands the
  // machines to the image's reading thread, which it starts.
  float GetValue(int index) override;

private:
  explicit FleetInfo(const FleetSettings& settings);
  FleetInfo(const FleetSettings& settings, const std::vector<FleetMachine>& machines);

  // GetValue for an index out of range or before the first reading.
  [[gnu::noinline]] float FirstValue(int index);
  // Hands the machines to the reading thread and fills readings.
  void Watch();

  FleetSettings settings;
  std::vector<std::string> instances;
  // By info index; null until the first reading.
  std::unique_ptr<const std::atomic<float>*[]> readings;
};
