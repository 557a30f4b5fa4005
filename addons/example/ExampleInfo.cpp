#include "ExampleInfo.h"

#include <TextScan.h>

ExampleInfo::ExampleInfo() : stat("/proc/stat")
{
  // The baseline, so that the first reading has a rate since now.
  if (const std::optional<uint64_t> count = NumberAfter(stat.Read(), "ctxt"))
    switches.Start(*count);
  Offer({{"Context switches", "Example", "thousand per second", 100}});
}

float ExampleInfo::GetValue(int index)
{
  CheckIndex(index); // an index out of range ends the program, as the accessors do
  const std::optional<uint64_t> count = NumberAfter(stat.Read(), "ctxt");
  if (!count)
    return 0;
  return static_cast<float>(switches.Update(*count) / 1000);
}
