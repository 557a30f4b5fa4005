#include "FleetInfo.h"

#include <NameList.h>

#include <algorithm>
#include <cstdio>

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
  std::vector<InfoSpec> specs;
  for (const std::string& instance : instances)
    specs.push_back({.name = instance + " CPU usage", .category = "Fleet CPU usage", .units = "%"});
  for (const std::string& instance : instances)
    specs.push_back({.name = instance + " memory used", .category = "Fleet memory usage", .units = "%"});
  Offer(specs);
}

float FleetInfo::GetValue(int index)
{
  CheckIndex(index);
  if (readings.empty())
    readings = FleetReadings::Shared().Watch(settings, instances);
  const size_t count = instances.size();
  const size_t at = static_cast<size_t>(index);
  return at < count ? readings[at]->cpu.load(std::memory_order_relaxed)
                    : readings[at - count]->memory.load(std::memory_order_relaxed);
}

std::vector<std::string> FleetInfo::ListInstances(const FleetSettings& settings)
{
  if (!settings.Usable()) {
    std::fprintf(stderr, "Fleet: %s\n", settings.problem.c_str());
    return {};
  }
  PrometheusClient client(settings);
  // Every target the server is configured with, up or down, so that a
  // machine that is down at the start still keeps its place.
  const HttpReply reply = client.Query("count by (instance) (up)");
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
