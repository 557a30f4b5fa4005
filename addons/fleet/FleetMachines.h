#pragma once

// The machines of a fleet, as the add-on offers them: the instances its
// server lists, kept in a name list of that server's own (so that another
// server brings none of this one's), each shown under its host name.

#include <string>
#include <vector>

#include "FleetSettings.h"

struct FleetMachine {
  std::string instance; // the label the server's replies carry, as InstanceName gives it
  std::string name;     // what the menus and charts show
};

// Most machines a fleet's list holds.
constexpr size_t largestFleet = 4096;

// The name of the list of the fleet settings name: "fleet-", the server's
// host, port and path made a file name, and a hash of the server and the
// selector, so that another server or selector has a list of its own.
std::string FleetListName(const FleetSettings& settings);

// The machines the list knows, in its order, after adding those the server
// lists now; costs one request of at most half a second. A list kept by
// earlier versions for the whole add-on is taken over when each of its
// machines is listed now, and left alone otherwise. None when the settings
// are unusable; the list alone when the server cannot be asked.
std::vector<FleetMachine> KnownMachines(const FleetSettings& settings);
