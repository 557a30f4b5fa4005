#pragma once

// The smallest add-on worth having: how often the processors switch from one
// task to another, from the "ctxt" line of /proc/stat.

#include <AddOnInfo.h>
#include <CounterRate.h>
#include <KeptOpenFile.h>

class ExampleInfo : public AddOnInfo {
public:
  ExampleInfo();

  float GetValue(int index) override;

private:
  KeptOpenFile stat;  // opened once, read from its start at every reading
  CounterRate switches;
};
