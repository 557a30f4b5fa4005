#pragma once

// Temperature: one info per sensor of the hardware monitors (each
// temp*_input of /sys/class/hwmon), named from its device and its label, and
// one per thermal zone that no hardware monitor covers. A machine without
// sensors offers no infos.

#include <AddOnInfo.h>
#include <KeptOpenFile.h>

#include <vector>

class TemperatureInfo : public AddOnInfo {
public:
  TemperatureInfo();

  float GetValue(int index) override;

private:
  std::vector<KeptOpenFile> inputs; // by info; closed for a sensor that is gone
};
