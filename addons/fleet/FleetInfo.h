#pragma once

// The fleet's infos: for each instance a Prometheus server scrapes,
// "<instance> CPU usage" in "Fleet CPU usage" and "<instance> memory used"
// in "Fleet memory usage", in percent. Indexes 0 to n - 1 are the
// processors of the n instances, n to 2n - 1 their memory, in the order of
// the add-on's name list.

#include <AddOnInfo.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FleetSettings.h"

class FleetInfo : public AddOnInfo {
public:
  // The instances of the settings file's server, after those of the
  // add-on's name list, which keep their indexes: also while the server
  // cannot be asked, so that a chart made later still finds its info.
  FleetInfo();

  // The latest reading, without a lock or any I/O. The first call hands the
  // instances to the image's reading thread, which it starts.
  float GetValue(int index) override;

private:
  explicit FleetInfo(const FleetSettings& settings);
  FleetInfo(const FleetSettings& settings, const std::vector<std::string>& instances);

  // The instances the server lists now, sorted; none when it cannot be
  // asked. Costs one request: at most half a second.
  static std::vector<std::string> ListInstances(const FleetSettings& settings);

  // GetValue for an index out of range or before the first reading.
  [[gnu::noinline]] float FirstValue(int index);
  // Hands the instances to the reading thread and fills readings.
  void Watch();

  FleetSettings settings;
  std::vector<std::string> instances;
  // By info index; null until the first reading.
  std::unique_ptr<const std::atomic<float>*[]> readings;
};
