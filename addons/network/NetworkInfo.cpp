#include "NetworkInfo.h"

#include "Interfaces.h"

#include <NameList.h>
#include <SystemRoot.h>
#include <TextScan.h>

#include <map>

namespace {

// The byte counters among a line's counters: receive first, transmit ninth.
constexpr int receivedField = 0;
constexpr int transmittedField = 8;

int FieldOf(int index)
{
  return index % 2 == 0 ? receivedField : transmittedField;
}

} // namespace

NetworkInfo::NetworkInfo() : netDev(SystemPath("/proc/net/dev"), 16 * 1024)
{
  const std::string_view text = netDev.Read();
  std::vector<std::string> live;
  std::map<std::string, Interface> byName;
  for (const Interface& interface : FindInterfaces(text, SystemPath(""))) {
    live.push_back(interface.name);
    byName.emplace(interface.name, interface);
  }
  std::vector<InfoOffer> offers;
  for (const std::string& name : NameList::Merge("Network", live)) {
    // One that is gone keeps its place, reads 0 until it is back under that
    // name, and its scale is a guess.
    const auto found = byName.find(name);
    const float top = found != byName.end() ? found->second.speed : 1000;
    interfaces.push_back(found != byName.end() ? found->second.key : name);
    offers.push_back({name + " receive", "Network", "Mbit/s", top});
    offers.push_back({name + " transmit", "Network", "Mbit/s", top});
  }
  rates.resize(offers.size());
  const int64_t now = MonotonicNanoseconds();
  for (size_t index = 0; index < offers.size(); ++index) {
    const std::string_view counters = CountersOf(text, interfaces[index / 2]);
    if (const std::optional<uint64_t> bytes = NumberField(counters, FieldOf(static_cast<int>(index))))
      rates[index].Start(*bytes, now);
  }
  Offer(offers);
}

float NetworkInfo::GetValue(int index)
{
  CheckIndex(index);
  const auto at = static_cast<size_t>(index);
  const std::string_view counters = CountersOf(netDev.Read(), interfaces[at / 2]);
  const std::optional<uint64_t> bytes = NumberField(counters, FieldOf(index));
  if (!bytes) {
    // Gone: when it comes back, its counters start again from nothing.
    rates[at].Forget();
    return 0;
  }
  return static_cast<float>(rates[at].Update(*bytes) * 8 / 1e6);
}
