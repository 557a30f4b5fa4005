#pragma once

// The network interfaces worth charting, in the order they are offered:
// physical ones, then virtual ones that are up, then the loopback, each
// group by name. Virtual interfaces that are down are left out.

#include <string>
#include <string_view>
#include <vector>

struct Interface {
  std::string name; // as /proc/net/dev lists it
  float speed;      // Mbit/s: the link's, where the kernel knows it
};

// The interfaces of the /proc/net/dev text netDev (the reader's network
// namespace). What each one is comes from a socket of that namespace, and
// from sysRoot/sys/class/net for what only sysfs tells (whether a device
// backs it, its speed) or for a name the socket does not know.
std::vector<Interface> FindInterfaces(std::string_view netDev, const std::string& sysRoot);

// The counters part of name's line of /proc/net/dev, after its colon;
// empty when there is no such line.
std::string_view CountersOf(std::string_view netDev, std::string_view name);
