#include "NetworkInfo.h"

#include "Interfaces.h"

#include <NameList.h>
#include <SystemRoot.h>
#include <TextScan.h>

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
  const std::vector<Interface> live = FindInterfaces(text, SystemPath(""));
  std::vector<InfoOffer> offers;
  for (const auto& [name, interface] : NameList::MergeItems("Network", live, &Interface::name)) {
    // One that is gone keeps its place, reads 0 until it is back under that
    // name, and its scale is a guess.
    const float top = interface != nullptr ? interface->speed : 1000;
    interfaces.push_back(interface != nullptr ? interface->name : name);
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
