/*
 * Offers five summary infos and two per machine, then serves readings through a table of pointers
 * to atomics that another thread fills. The constructors delegate from settings to machines to
 * offers. The first GetValue goes through FirstValue to Watch, which builds the table; later calls
 * only load from it. Offers and table share one index, so their orders must match.
 */
#include "FleetInfo.h"

#include <algorithm>

#include "FleetReadings.h"

FleetInfo::FleetInfo() : FleetInfo(LoadFleetSettings()) {}

FleetInfo::FleetInfo(const FleetSettings& settings) : FleetInfo(settings, KnownMachines(settings))
{
}

FleetInfo::FleetInfo(const FleetSettings& settings, const std::vector<FleetMachine>& machines)
  : settings(settings)
{
  if (machines.empty())
    return; // no infos, as the base starts
  std::vector<InfoOffer> offers;
  for (const char* name : summaryNames)
    offers.push_back({.name = name, .category = "Fleet summary", .units = "%"});
  // This is "Machines down", the last summary name, only while no machine has been added. The
  // reference must not be used after the loop below, whose push_back may move the offers.
  InfoOffer& down = offers.back();
  down.units = "machines";
  down.top = static_cast<float>(machines.size());
  for (const FleetMachine& machine : machines) {
    instances.push_back(machine.instance);
    offers.push_back({.name = machine.name + " CPU usage", .category = "Fleet CPU usage", .units = "%"});
    offers.push_back(
      {.name = machine.name + " memory used", .category = "Fleet memory usage", .units = "%"});
  }
  Offer(offers);
}

// Cast to unsigned, -1 becomes 4294967295, so one compare catches indexes below 0 as well as those
// past the end.
float FleetInfo::GetValue(int index)
{
  // Both rare cases in one test, so that a reading costs a compare and two
  // loads, without even a stack frame.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(infoCount) || readings == nullptr)
    [[unlikely]] return FirstValue(index);
  return readings[index]->load(std::memory_order_relaxed);
}

float FleetInfo::FirstValue(int index)
{
  CheckIndex(index); // ends the process for an index out of range
  if (readings == nullptr)
    Watch();
  return readings[index]->load(std::memory_order_relaxed);
}

void FleetInfo::Watch()
{
  FleetReadings& shared = FleetReadings::Shared();
  const std::vector<const InstanceReadings*> watched = shared.Watch(settings, instances);
  readings = std::make_unique<const std::atomic<float>*[]>(infoCount);
  const FleetSummary& summary = shared.Summary();
  // The order must follow summaryNames; the assertion below compares only the counts.
  const std::atomic<float>* const ofSummary[] = {&summary.cpuAverage, &summary.cpuBusiest,
                                                 &summary.memoryAverage, &summary.memoryFullest,
                                                 &summary.down};
  static_assert(std::size(ofSummary) == summaryInfos);
  std::copy(std::begin(ofSummary), std::end(ofSummary), readings.get());
  // Watch returns one pointer per instance in the order given, so machine k = 1 fills indexes 7
  // and 8, where its offers stand.
  for (size_t k = 0; k < watched.size(); ++k) {
    readings[summaryInfos + 2 * k] = &watched[k]->cpu;
    readings[summaryInfos + 2 * k + 1] = &watched[k]->memory;
  }
}
