/*
 * Offers three infos per disk and answers each from that disk's kernel counters. The constructor
 * merges the live disks with the kept names, opens one stat file per name and takes a first sample
 * of each counter. GetValue then reads the file anew and turns the change since earlier samples
 * into a rate or a share, so both must agree on the index layout.
 */
#include "DiskInfo.h"

#include "Disks.h"

#include <NameList.h>
#include <SystemRoot.h>
#include <TextScan.h>

namespace {

// The values are offsets within a disk's three infos, so they must follow the order in which the
// constructor pushes the offers.
enum Measure : int { Read, Write, Busy };

// Fields of the stat file: sectors read, sectors written, milliseconds busy.
constexpr int sectorsReadField = 2;
constexpr int sectorsWrittenField = 6;
constexpr int busyField = 9;
// The kernel counts in sectors of 512 bytes, whatever the disk's own.
constexpr double sectorsPerMebibyte = 1024.0 * 1024.0 / 512.0;

int FieldOf(int measure)
{
  switch (measure) {
  case Read:
    return sectorsReadField;
  case Write:
    return sectorsWrittenField;
  default:
    return busyField;
  }
}

} // namespace

DiskInfo::DiskInfo()
{
  const std::vector<Disk> live = FindDisks(SystemPath(""));
  std::vector<InfoOffer> offers;
  for (const auto& [name, disk] : NameList::MergeItems("Disk", live, &Disk::name)) {
    if (disk == nullptr) {
      stats.emplace_back(); // gone: keeps its place and reads 0
    } else {
      stats.emplace_back(disk->stat, 256);
    }
    const float scale = disk != nullptr ? disk->top : 1000;
    offers.push_back({name + " read", "Disk", "MiB/s", scale});
    offers.push_back({name + " write", "Disk", "MiB/s", scale});
    offers.push_back({name + " busy", "Disk", "%", 100});
  }
  // One slot per info lets GetValue use its index directly; the slots at busy infos stay unused,
  // as busy has its own samples by disk.
  rates.resize(offers.size());
  busy.resize(stats.size());
  const int64_t now = MonotonicNanoseconds();
  for (size_t disk = 0; disk < stats.size(); ++disk) {
    const std::string_view line = stats[disk].Read();
    for (int measure : {Read, Write}) {
      if (const std::optional<uint64_t> sectors = NumberField(line, FieldOf(measure)))
        rates[disk * 3 + static_cast<size_t>(measure)].Start(*sectors, now);
    }
    if (const std::optional<uint64_t> ticks = NumberField(line, busyField))
      (void)busy[disk].Update(*ticks, now);
  }
  Offer(offers);
}

float DiskInfo::GetValue(int index)
{
  CheckIndex(index);
  // Index 7 gives disk 2 and measure 1, the writing of the third disk.
  const auto at = static_cast<size_t>(index);
  const size_t disk = at / 3;
  const int measure = index % 3;
  const std::optional<uint64_t> counter = NumberField(stats[disk].Read(), FieldOf(measure));
  // A disk without a counter reads 0. Its busy samples go too, so if it returns, its first share
  // is 0 rather than one taken across the gap.
  if (!counter) {
    if (measure == Busy)
      busy[disk].Forget();
    else
      rates[at].Forget();
    return 0;
  }
  if (measure == Busy)
    return busy[disk].Update(*counter, MonotonicNanoseconds());
  // A mebibyte is 2048 sectors, so 409600 sectors per second read as 200 MiB/s.
  return static_cast<float>(rates[at].Update(*counter) / sectorsPerMebibyte);
}
