#include "FleetInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FleetReadings.h"
#include "PrometheusClient.h"
#include "QueryReply.h"

namespace {

// A heap copy that holds the text and its NUL. Never freed: the program
// keeps it after this object and the add-on's image are gone.
char* CopyText(const std::string& text)
{
  return static_cast<char*>(std::memcpy(new char[text.size() + 1], text.c_str(), text.size() + 1));
}

} // namespace

FleetInfo::FleetInfo(const FleetSettings& settings, const std::vector<std::string>& instances)
  : settings(settings), instances(instances)
{
  const size_t count = instances.size();
  auto records = std::make_unique<InfoRecord[]>(2 * count);
  for (size_t i = 0; i < 2 * count; ++i) {
    const bool cpu = i < count;
    const std::string& instance = instances[cpu ? i : i - count];
    InfoRecord& record = records[i];
    record.name = CopyText(instance + (cpu ? " CPU usage" : " memory used"));
    record.category = CopyText(cpu ? "Fleet CPU usage" : "Fleet memory usage");
    record.units = CopyText("%");
    record.hasTop = true;
    record.hasBottom = true;
    record.top = 100.0f;
    record.bottom = 0.0f;
    record.defaultInterval = 1.0f;
  }
  infoCount = static_cast<int32_t>(2 * count);
  infos = records.release();
}

FleetInfo::~FleetInfo()
{
  delete[] infos;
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
  if (!settings.Usable())
    return {};
  PrometheusClient client(settings);
  // Every target the server is configured with, up or down, so that a
  // machine that is down at the start still keeps its place.
  const HttpReply reply = client.Query("count by (instance) (up)");
  VectorReply listed;
  if (reply.outcome == HttpReply::Outcome::Answered)
    listed = ParseVectorReply(reply.body);
  if (reply.outcome != HttpReply::Outcome::Answered || listed.problem != nullptr) {
    std::fprintf(stderr, "Fleet: %s lists no machines (%s)\n", settings.shownUrl.c_str(),
                 listed.problem != nullptr ? listed.problem : reply.detail.c_str());
    return {};
  }
  std::vector<std::string> names;
  for (InstanceSample& sample : listed.samples)
    names.push_back(std::move(sample.instance));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}
