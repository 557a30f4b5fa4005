#pragma once

// One row of the main window's monitor registry: an info that an add-on
// offers. Rows are copied by value and never removed, so a row's index in
// the registry names it for good.

#include <SupportDefs.h>

class ChartView;

struct MonitorEntry {
  // The add-on file's leaf name, in a buffer shared by all rows of that
  // add-on; the window owns the buffer.
  const char* addonName;
  // The add-on file's full path, which a chart loads again: the scan finds
  // add-ons in several folders. In a text the window owns.
  const char* addonPath;
  // The registry's own copies of the info's texts, taken during the scan:
  // nothing reads an add-on's memory once its image is unloaded.
  const char* name;
  const char* category;
  int32 infoIndex; // within the add-on
  bool active;     // a chart shows the info
  int32 location;  // -1; only the diagnostic dump shows it
  ChartView* chart; // the chart on show; null unless active
};
