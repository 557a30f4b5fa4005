/*
 * Turns the kernel's memory texts into percentages. The constructor settles which infos are
 * offered, and GetValue reads the matching text afresh on each call, so no meminfo figure is
 * carried from one reading to the next. Pressure differs: the kernel gives a running total, so
 * stallRate keeps state between readings.
 */
#include "MemoryInfo.h"

#include <SystemRoot.h>
#include <TextScan.h>

#include <optional>
#include <string_view>

namespace {

// Positions in the constructor's offers, so both must keep the same order. MemoryPressure is last
// because it alone may not be offered.
enum Info : int { MemoryUsed, SwapUsed, MemoryCache, MemoryPressure };

// part as a percentage of whole; 0 when there is no whole (no swap).
float Percent(uint64_t part, uint64_t whole)
{
  if (whole == 0)
    return 0;
  return static_cast<float>(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

// The values are unsigned: a part larger than the whole would wrap round to a huge number, so it
// gives 0.
uint64_t Below(uint64_t whole, uint64_t part)
{
  return whole > part ? whole - part : 0;
}

std::optional<uint64_t> StalledMicroseconds(std::string_view text)
{
  std::optional<std::string_view> line = FindLine(text, "some ");
  if (!line)
    return std::nullopt;
  const size_t total = line->find("total=");
  if (total == std::string_view::npos)
    return std::nullopt;
  // Skips the six characters of "total=", so "some avg10=0.00 total=1234" gives 1234.
  std::string_view cursor = line->substr(total + 6);
  return ReadNumber(cursor);
}

} // namespace

MemoryInfo::MemoryInfo()
  : meminfo(SystemPath("/proc/meminfo")), pressure(SystemPath("/proc/pressure/memory"))
{
  std::vector<InfoOffer> offers{
    {"Memory used", "Memory", "%", 100},
    {"Swap used", "Memory", "%", 100},
    {"Memory cache", "Memory", "%", 100},
  };
  if (const std::optional<uint64_t> stalled = StalledMicroseconds(pressure.Read())) {
    offers.push_back({"Memory pressure", "Memory", "%", 100});
    stallRate.Start(*stalled);
  }
  Offer(offers);
}

float MemoryInfo::GetValue(int index)
{
  CheckIndex(index);
  if (index == MemoryPressure)
    return Pressure();
  const std::string_view text = meminfo.Read();
  const uint64_t total = NumberAfter(text, "MemTotal:").value_or(0);
  switch (index) {
  case MemoryUsed:
    // A missing MemAvailable counts as the total, which makes the info read 0 rather than 100.
    // With 1000 in total and 250 available it reads 75.
    return Percent(Below(total, NumberAfter(text, "MemAvailable:").value_or(total)), total);
  case SwapUsed: {
    // Read every time: swap may be switched on while the chart runs.
    const uint64_t swapTotal = NumberAfter(text, "SwapTotal:").value_or(0);
    return Percent(Below(swapTotal, NumberAfter(text, "SwapFree:").value_or(swapTotal)), swapTotal);
  }
  default:
    return Percent(NumberAfter(text, "Buffers:").value_or(0) + NumberAfter(text, "Cached:").value_or(0)
                     + NumberAfter(text, "SReclaimable:").value_or(0),
                   total);
  }
}

float MemoryInfo::Pressure()
{
  const std::optional<uint64_t> stalled = StalledMicroseconds(pressure.Read());
  if (!stalled) {
    stallRate.Forget();
    return 0;
  }
  // Microseconds stalled per second, over a million microseconds, in percent.
  return static_cast<float>(stallRate.Update(*stalled) / 1e4);
}
