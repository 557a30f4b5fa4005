#include "FleetMachines.h"

#include <NameList.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "FleetPoller.h"
#include "PrometheusClient.h"
#include "QueryReply.h"
#include "StableHash.h"

namespace {

// The list the add-on kept before lists were kept per server.
const char* const sharedListName = "fleet";
// Long enough to tell servers apart at a glance; the hash does the rest.
constexpr size_t longestReadablePart = 96;
const std::string exporterPort = ":9100";

// The host names of the machines the server lists now, by instance (empty
// for a machine without one); nullopt when it cannot be asked.
std::optional<std::map<std::string, std::string>> LiveMachines(const FleetSettings& settings)
{
  PrometheusClient client(settings);
  const HttpReply reply = client.Query(FleetPoller::MachinesQuery(settings.selector));
  VectorReply listed;
  if (reply.outcome == HttpReply::Outcome::Answered)
    listed = ParseVectorReply(reply.body);
  if (reply.outcome != HttpReply::Outcome::Answered || listed.problem != nullptr) {
    // Without a settings file nobody asked for a server.
    if (settings.fromFile) {
      std::fprintf(stderr, "Fleet: %s lists no machines (%s)\n", settings.shownUrl.c_str(),
                   listed.problem != nullptr ? listed.problem : reply.detail.c_str());
    }
    return std::nullopt;
  }
  std::map<std::string, std::string> machines;
  for (InstanceSample& sample : listed.samples) {
    std::string& nodename = machines[sample.instance];
    // Of two host names an instance had in the hour, the first in order.
    if (nodename.empty() || (!sample.nodename.empty() && sample.nodename < nodename))
      nodename = std::move(sample.nodename);
  }
  return machines;
}

// The names of instances: the host name nodenames gives for an instance,
// else the instance without the node exporter's port 9100; names that come
// more than once end in " (<instance>)".
std::vector<std::string> MachineNames(const std::vector<std::string>& instances,
                                      const std::map<std::string, std::string>& nodenames)
{
  std::vector<std::string> names;
  std::map<std::string, int> uses;
  for (const std::string& instance : instances) {
    const auto nodename = nodenames.find(instance);
    std::string name = nodename != nodenames.end() && !nodename->second.empty()
                         ? nodename->second
                         : instance;
    if (name == instance && name.ends_with(exporterPort) && name.size() > exporterPort.size())
      name.resize(name.size() - exporterPort.size());
    ++uses[name];
    names.push_back(std::move(name));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (uses[names[i]] > 1)
      names[i] += " (" + instances[i] + ")";
  }
  return names;
}

} // namespace

std::string FleetListName(const FleetSettings& settings)
{
  std::string readable = settings.shownUrl.substr(settings.shownUrl.find("://") + 3);
  if (readable.size() > longestReadablePart)
    readable.resize(longestReadablePart);
  for (char& c : readable) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                       || c == '.' || c == '-';
    if (!plain)
      c = '_';
  }
  return "fleet-" + readable + "-" + StableHashText(settings.shownUrl + "\n" + settings.selector);
}

std::vector<FleetMachine> KnownMachines(const FleetSettings& settings)
{
  if (!settings.Usable()) {
    std::fprintf(stderr, "Fleet: %s\n", settings.problem.c_str());
    return {};
  }
  const std::optional<std::map<std::string, std::string>> live = LiveMachines(settings);
  static const std::map<std::string, std::string> none;
  const std::map<std::string, std::string>& nodenames = live ? *live : none;
  std::vector<std::string> listed;
  for (const auto& [instance, nodename] : nodenames)
    listed.push_back(instance);
  const std::string listName = FleetListName(settings);
  if (!listed.empty()) {
    (void)NameList::TakeOver(sharedListName, listName, [&](const std::vector<std::string>& names) {
      return std::all_of(names.begin(), names.end(),
                         [&](const std::string& name) { return nodenames.contains(name); });
    });
  }
  const std::vector<std::string> instances = NameList::Merge(listName, listed, largestFleet);
  const std::vector<std::string> names = MachineNames(instances, nodenames);
  std::vector<FleetMachine> machines;
  for (size_t i = 0; i < instances.size(); ++i)
    machines.push_back({instances[i], names[i]});
  return machines;
}
