/*
 * Turns a list of offers into the record table held in infos and infoCount, replacing and freeing
 * any earlier table.
 */
#include "AddOnInfo.h"

#include <cstring>
#include <memory>

namespace {

char* CopyText(const std::string& text)
{
  // One byte more for the terminating zero: "CPU" takes four.
  auto* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

} // namespace

AddOnInfo::~AddOnInfo()
{
  delete[] infos;
}

void AddOnInfo::Offer(const std::vector<InfoOffer>& offers)
{
  auto records = std::make_unique<InfoRecord[]>(offers.size());
  for (size_t i = 0; i < offers.size(); ++i) {
    const InfoOffer& offer = offers[i];
    InfoRecord& record = records[i];
    record.name = CopyText(offer.name);
    record.category = CopyText(offer.category);
    record.units = CopyText(offer.units);
    record.hasTop = true;
    record.hasBottom = true;
    record.top = offer.top;
    record.bottom = offer.bottom;
    record.defaultInterval = offer.defaultInterval;
  }
  // The old table goes only now, so an allocation that throws above leaves it in place.
  delete[] infos;
  infos = records.release();
  infoCount = static_cast<int32_t>(offers.size());
}
