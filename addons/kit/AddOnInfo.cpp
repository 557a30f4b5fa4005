#include "AddOnInfo.h"

#include <cstring>
#include <memory>

namespace {

char* CopyText(const std::string& text)
{
  auto* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

} // namespace

AddOnInfo::~AddOnInfo()
{
  delete[] infos;
}

void AddOnInfo::Offer(const std::vector<InfoSpec>& specs)
{
  auto records = std::make_unique<InfoRecord[]>(specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    const InfoSpec& spec = specs[i];
    InfoRecord& record = records[i];
    record.name = CopyText(spec.name);
    record.category = CopyText(spec.category);
    record.units = CopyText(spec.units);
    record.hasTop = true;
    record.hasBottom = true;
    record.top = spec.top;
    record.bottom = spec.bottom;
    record.defaultInterval = spec.defaultInterval;
  }
  delete[] infos;
  infos = records.release();
  infoCount = static_cast<int32_t>(specs.size());
}
