#pragma once

// The whole disks of a machine, by name: what /sys/block lists, without the
// loop devices, the RAM disks, the empty drives and the devices that sit on
// others (device-mapper, software RAID). Partitions are not listed there.

#include <string>
#include <vector>

struct Disk {
  std::string name; // "vda", "nvme0n1", as /sys/block lists it
  std::string stat; // the file of its counters
  float top;        // MiB/s: a scale for its reads and writes
};

// The disks below root ("" for the real machine).
std::vector<Disk> FindDisks(const std::string& root);
