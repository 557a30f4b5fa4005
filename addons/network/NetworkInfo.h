#pragma once

// Network: what each interface receives and transmits, in Mbit/s, from
// /proc/net/dev, which shows the interfaces of the reader's network
// namespace. Info 2k is interface k's receiving, 2k + 1 its transmitting.

#include <AddOnInfo.h>
#include <CounterRate.h>
#include <KeptOpenFile.h>

#include <string>
#include <vector>

class NetworkInfo : public AddOnInfo {
public:
  NetworkInfo();

  float GetValue(int index) override;

private:
  KeptOpenFile netDev;
  std::vector<std::string> interfaces; // by info index / 2: as /proc/net/dev lists it
  std::vector<CounterRate> rates;      // bytes per second, by info
};
