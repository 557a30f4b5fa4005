#include "FleetInfo.h"

#include <NameList.h>

#include <algorithm>
#include <cstdio>

#include "FleetPoller.h"
#include "FleetReadings.h"
#include "PrometheusClient.h"
#include "QueryReply.h"

FleetInfo::FleetInfo() : FleetInfo(LoadFleetSettings()) {}

FleetInfo::FleetInfo(const FleetSettings& settings)
  : FleetInfo(settings, NameList::Merge("fleet", ListInstances(settings)))
{
}

FleetInfo::FleetInfo(const FleetSettings& settings, const std::vector<std::string>& instances)
  : settings(settings), instances(instances)
{
  std::vector<InfoOffer> offers;
  for (const std::string& instance : instances)
    offers.push_back({.name = instance + " CPU usage", .category = "Fleet CPU usage", .units = "%"});
  for (const std::string& instance : instances)
    offers.push_back({.name = instance + " memory used", .category = "Fleet memory usage", .units = "%"});
  Offer(offers);
}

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
  const std::vector<const InstanceReadings*> watched =
    FleetReadings::Shared().Watch(settings, instances);
  const size_t count = instances.size();
  readings = std::make_unique<const std::atomic<float>*[]>(2 * count);
  for (size_t i = 0; i < count; ++i) {
    readings[i] = &watched[i]->cpu;
    readings[count + i] = &watched[i]->memory;
  }
}

std::vector<std::string> FleetInfo::ListInstances(const FleetSettings& settings)
{
  if (!settings.Usable()) {
    std::fprintf(stderr, "Fleet: %s\n", settings.problem.c_str());
    return {};
  }
  PrometheusClient client(settings);
  // Targets that are down as well, so that a machine that is down at the
  // start still keeps its place.
  const HttpReply reply = client.Query(FleetPoller::InstancesQuery());
  VectorReply listed;
  if (reply.outcome == HttpReply::Outcome::Answered)
    listed = ParseVectorReply(reply.body);
  if (reply.outcome != HttpReply::Outcome::Answered || listed.problem != nullptr) {
    // Without a settings file nobody asked for a server.
    if (settings.fromFile) {
      std::fprintf(stderr, "Fleet: %s lists no machines (%s)\n", settings.shownUrl.c_str(),
                   listed.problem != nullptr ? listed.problem : reply.detail.c_str());
    }
    return {};
  }
  std::vector<std::string> names;
  for (InstanceSample& sample : listed.samples)
    names.push_back(std::move(sample.instance));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}
