#pragma once

// The temperature sensors of a machine, in an order that survives reboots:
// hardware monitors by their name and the device they sit on (their hwmonN
// numbers are handed out anew at each start), inputs by their number.

#include <string>
#include <vector>

struct Sensor {
  std::string name;  // "coretemp Package id 0", unique among the sensors
  std::string input; // the file that reads in millidegrees Celsius
  float top;         // degrees Celsius: critical, else highest, else 100
};

// The sensors below root ("" for the real machine): every temp*_input of
// root/sys/class/hwmon, then the thermal zones of root/sys/class/thermal
// that no hardware monitor already covers.
std::vector<Sensor> FindSensors(const std::string& root);
