#pragma once

// The fleet's infos: for each instance a Prometheus server scrapes,
// "<instance> CPU usage" in "Fleet CPU usage" and "<instance> memory used"
// in "Fleet memory usage", in percent. Indexes 0 to n - 1 are the
// processors of the n instances, n to 2n - 1 their memory, in the order of
// the add-on's name list.

#include <MasterTarvoInfo.h>

#include <memory>
#include <string>
#include <vector>

#include "FleetSettings.h"

struct InstanceReadings;

class FleetInfo : public MasterTarvoInfo {
public:
  FleetInfo(const FleetSettings& settings, const std::vector<std::string>& instances);
  ~FleetInfo() override;

  // The latest reading, without a lock or any I/O. The first call hands the
  // instances to the image's reading thread, which it starts.
  float GetValue(int index) override;

  // The instances the server lists now, sorted; none when it cannot be
  // asked. Costs one request: at most half a second.
  static std::vector<std::string> ListInstances(const FleetSettings& settings);

private:
  FleetSettings settings;
  std::vector<std::string> instances;
  std::vector<const InstanceReadings*> readings; // by instance; empty until the first reading
};
