#pragma once

// Where the kernel's files are read from: "/proc/meminfo" as given, or below
// the folder that VANTLER_ADDON_ROOT names, so that tests can hand an add-on
// a tree of their own (a machine with sensors, a disk's counters).

#include <string>

std::string SystemPath(const std::string& path);
