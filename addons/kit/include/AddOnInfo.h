#pragma once

// A base for info objects: it builds the record table from a list of infos,
// with each text in a heap block of its own that is never freed, as the
// program keeps the texts after the object and the add-on's image are gone.

#include <MasterTarvoInfo.h>

#include <string>
#include <vector>

// The contract version this add-on was built against, which the program
// checks before it calls the factory. Defined here so that every add-on
// built with the kit carries it: an inline variable, kept in each file
// that includes this header and merged into one by the linker.
extern "C" __attribute__((visibility("default"), used)) inline const int
  vantler_addon_api_version = VANTLER_ADDON_API_VERSION;

struct InfoOffer {
  std::string name;
  std::string category;
  std::string units;
  float top = 100;   // the chart's full scale, in units
  float bottom = 0;
  float defaultInterval = 0.1f; // seconds between readings: the charts' pulse
};

class AddOnInfo : public MasterTarvoInfo {
public:
  ~AddOnInfo() override; // frees the records, never their texts

protected:
  // Sets the infos, once, from the derived constructor.
  void Offer(const std::vector<InfoOffer>& offers);
};

// The factory's body: a new T, or null when making it fails (out of memory),
// since no exception may cross the add-on's edge.
template <typename T>
MasterTarvoInfo* NewInfo() noexcept
{
  try {
    return new T();
  } catch (...) {
    return nullptr;
  }
}
