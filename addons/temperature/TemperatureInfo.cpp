/*
 * Turns each sensor that FindSensors reports, or that the kept name list still holds, into one
 * info. The constructor adds an entry to inputs for every offer, so GetValue can use an info's
 * index to pick its file.
 */
#include "TemperatureInfo.h"

#include "Sensors.h"

#include <NameList.h>
#include <SystemRoot.h>
#include <TextScan.h>

#include <string_view>

TemperatureInfo::TemperatureInfo()
{
  const std::vector<Sensor> live = FindSensors(SystemPath(""));
  std::vector<InfoOffer> offers;
  for (const auto& [name, sensor] : NameList::MergeItems("Temperature", live, &Sensor::name)) {
    if (sensor == nullptr) {
      // A sensor that is gone keeps its place and reads 0.
      inputs.emplace_back();
      offers.push_back({name, "Temperature", "°C", 100});
      continue;
    }
    inputs.emplace_back(sensor->input, 64);
    offers.push_back({name, "Temperature", "°C", sensor->top});
  }
  Offer(offers);
}

float TemperatureInfo::GetValue(int index)
{
  CheckIndex(index);
  std::string_view text = inputs[static_cast<size_t>(index)].Read();
  // Millidegrees Celsius; below zero on the outside of a cold machine.
  const bool negative = !text.empty() && text.front() == '-';
  // ReadNumber takes unsigned digits only, so the sign comes off first: "-5250" is read as 5250
  // and returned as -5.25.
  if (negative)
    text.remove_prefix(1);
  const std::optional<uint64_t> millidegrees = ReadNumber(text);
  if (!millidegrees)
    return 0;
  const float degrees = static_cast<float>(static_cast<double>(*millidegrees) / 1000);
  return negative ? -degrees : degrees;
}
