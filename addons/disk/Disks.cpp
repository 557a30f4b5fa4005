/*
 * Walks the block devices below root, drops those that are virtual, stacked or empty, and gives
 * each remaining one its stat path and chart scale.
 */
#include "Disks.h"

#include <FileText.h>

namespace {

// Scales in MiB/s: a spinning disk, and anything faster.
constexpr float rotatingTop = 200;
constexpr float solidTop = 1000;

bool StartsWith(const std::string& text, const char* prefix)
{
  return text.rfind(prefix, 0) == 0;
}

} // namespace

std::vector<Disk> FindDisks(const std::string& root)
{
  std::vector<Disk> disks;
  const std::string block = root + "/sys/block";
  for (const std::string& name : FolderEntries(block)) {
    const std::string folder = block + "/" + name;
    // "zram0" does not start with "ram", so it needs its own prefix.
    if (StartsWith(name, "loop") || StartsWith(name, "ram") || StartsWith(name, "zram"))
      continue;
    // A size that cannot be read counts as 0 and leaves the device out.
    if (!FolderEntries(folder + "/slaves").empty() || ReadNumberFile(folder + "/size").value_or(0) <= 0)
      continue;
    const bool rotating = ReadNumberFile(folder + "/queue/rotational").value_or(0) == 1;
    disks.push_back({name, folder + "/stat", rotating ? rotatingTop : solidTop});
  }
  return disks;
}
