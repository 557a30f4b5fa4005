#include "Sensors.h"

#include <FileText.h>
#include <NameText.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

constexpr float fallbackTop = 100;
// The label above a chart has four digits.
constexpr float highestTop = 9999;

// A limit from millidegrees, when it is one a chart can use.
std::optional<float> Limit(const std::string& path)
{
  const std::optional<long long> millidegrees = ReadNumberFile(path);
  if (!millidegrees || *millidegrees <= 0)
    return std::nullopt;
  return std::min(highestTop, static_cast<float>(*millidegrees) / 1000);
}

// The real path of path, or "" when it has none (no such file).
std::string RealPath(const std::string& path)
{
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr)
    return {};
  std::string result = real;
  std::free(real);
  return result;
}

// "temp12_input" gives 12; nullopt for every other name.
std::optional<int> InputNumber(const std::string& file)
{
  constexpr std::string_view prefix = "temp", suffix = "_input";
  if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0
      || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
    return std::nullopt;
  const std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(digits);
}

// A text from the driver as a name: line breaks and tabs become blanks,
// and the name is clean (see CleanName).
std::string OneLine(std::string text)
{
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\t' || c == '\r'; }, ' ');
  return CleanName(text);
}

struct Monitor {
  std::string name;
  std::string device; // real path of what it sits on; "" for none
  std::string folder;
};

void AddMonitorSensors(const Monitor& monitor, std::vector<Sensor>& sensors)
{
  std::vector<std::pair<int, std::string>> inputs;
  for (const std::string& file : FolderEntries(monitor.folder)) {
    if (const std::optional<int> number = InputNumber(file))
      inputs.emplace_back(*number, file);
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& [number, file] : inputs) {
    const std::string base = monitor.folder + "/temp" + std::to_string(number);
    const std::optional<std::string> label = ReadSmallFile(base + "_label");
    const std::string what = label && !label->empty() ? *label : "temp" + std::to_string(number);
    const float top = Limit(base + "_crit").value_or(Limit(base + "_max").value_or(fallbackTop));
    sensors.push_back({OneLine(monitor.name + " " + what), monitor.folder + "/" + file, top});
  }
}

// A zone's critical trip point, else its hot one, else the fallback.
float ZoneTop(const std::string& zone)
{
  std::optional<float> critical, hot;
  for (int trip = 0; trip < 64; ++trip) {
    const std::string base = zone + "/trip_point_" + std::to_string(trip);
    const std::optional<std::string> type = ReadSmallFile(base + "_type");
    if (!type)
      break;
    if (*type == "critical" && !critical)
      critical = Limit(base + "_temp");
    else if (*type == "hot" && !hot)
      hot = Limit(base + "_temp");
  }
  return critical.value_or(hot.value_or(fallbackTop));
}

// The kernel names a zone's hardware monitor after the zone's type, with
// dashes made underscores, and puts it on the zone.
std::string MonitorNameOf(std::string type)
{
  std::replace(type.begin(), type.end(), '-', '_');
  return type;
}

// Gives a name that is taken a number: the second "nvme Composite" becomes
// "nvme Composite 2".
void MakeNamesUnique(std::vector<Sensor>& sensors)
{
  std::map<std::string, int> seen;
  std::set<std::string> taken;
  for (const Sensor& sensor : sensors)
    taken.insert(sensor.name);
  for (Sensor& sensor : sensors) {
    if (++seen[sensor.name] == 1)
      continue;
    for (int number = seen[sensor.name];; ++number) {
      // Cut to leave room for the number, so that the name stays unique
      // when it is cleaned again.
      const std::string suffix = " " + std::to_string(number);
      const std::string candidate = CleanName(sensor.name, longestName - suffix.size()) + suffix;
      if (taken.insert(candidate).second) {
        sensor.name = candidate;
        break;
      }
    }
  }
}

} // namespace

std::vector<Sensor> FindSensors(const std::string& root)
{
  std::vector<Monitor> monitors;
  const std::string hwmon = root + "/sys/class/hwmon";
  for (const std::string& entry : FolderEntries(hwmon)) {
    const std::string folder = hwmon + "/" + entry;
    std::optional<std::string> name = ReadSmallFile(folder + "/name");
    if (!name || name->empty())
      name = ReadSmallFile(folder + "/device/name");
    if (!name || name->empty())
      continue;
    monitors.push_back({*name, RealPath(folder + "/device"), folder});
  }
  std::sort(monitors.begin(), monitors.end(), [](const Monitor& a, const Monitor& b) {
    return std::tie(a.name, a.device, a.folder) < std::tie(b.name, b.device, b.folder);
  });

  std::vector<Sensor> sensors;
  std::set<std::string> coveredDevices, coveredTypes;
  for (const Monitor& monitor : monitors) {
    AddMonitorSensors(monitor, sensors);
    coveredDevices.insert(monitor.device);
    coveredTypes.insert(monitor.name);
  }

  const std::string thermal = root + "/sys/class/thermal";
  std::vector<std::pair<std::string, std::string>> zones; // type, folder
  for (const std::string& entry : FolderEntries(thermal)) {
    if (entry.compare(0, 12, "thermal_zone") != 0)
      continue;
    const std::string folder = thermal + "/" + entry;
    const std::optional<std::string> type = ReadSmallFile(folder + "/type");
    if (!type || type->empty() || coveredTypes.count(MonitorNameOf(*type)) != 0
        || coveredDevices.count(RealPath(folder)) != 0)
      continue;
    zones.emplace_back(*type, folder);
  }
  // thermal_zone10 after thermal_zone9: by the zone's number, as the kernel numbers them.
  std::sort(zones.begin(), zones.end(), [](const auto& a, const auto& b) {
    const auto number = [](const std::string& folder) {
      return std::atoi(folder.c_str() + folder.rfind("thermal_zone") + 12);
    };
    return std::make_tuple(a.first, number(a.second)) < std::make_tuple(b.first, number(b.second));
  });
  for (const auto& [type, folder] : zones)
    sensors.push_back({OneLine(type), folder + "/temp", ZoneTop(folder)});

  MakeNamesUnique(sensors);
  return sensors;
}
