#include "ATarvoInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Closer readings would rest on one or two ticks of the idle counters and
// could read far beyond 100: the previous reading stands instead. Far longer
// than the millisecond for which get_system_info gives out a reading again,
// it also keeps each computed reading on newer counters than its baseline.
constexpr bigtime_t shortestInterval = 20'000;

// How far the working time may run ahead of the time that passed before the
// counters count as jumped: two ticks of the kernel's idle counters (which
// count in hundredths of a second), for their rounding and the up to a
// millisecond by which a shared reading is older than its clock.
constexpr bigtime_t counterJitter = 20'000;

// A heap copy that holds the text and its NUL. Never freed: the program
// keeps it after this object and the add-on's image are gone.
char* CopyText(const char* text)
{
  const size_t size = std::strlen(text) + 1;
  return static_cast<char*>(std::memcpy(new char[size], text, size));
}

} // namespace

ATarvoInfo::ATarvoInfo() : ATarvoInfo(get_system_info, system_time) {}

ATarvoInfo::ATarvoInfo(SystemInfoReader read, Clock clock) : read(read), clock(clock), sysInfo()
{
  // A failed read leaves cpu_count at 0: an object without infos.
  (void)read(&sysInfo, sizeof(sysInfo));
  const int32 count = sysInfo.cpu_count;
  auto records = std::make_unique<InfoRecord[]>(count);
  prevActive = std::make_unique<bigtime_t[]>(count);
  prevTime = std::make_unique<bigtime_t[]>(count);
  prevValue = std::make_unique<float[]>(count);

  char scratch[64];
  for (int32 i = 0; i < count; ++i) {
    InfoRecord& record = records[i];
    std::snprintf(scratch, sizeof scratch, "%s%d%s", "Processor ", i + 1, " usage");
    record.name = CopyText(scratch);
    std::snprintf(scratch, sizeof scratch, "%s", "Processor usage");
    record.category = CopyText(scratch);
    std::snprintf(scratch, sizeof scratch, "%s", "%");
    record.units = CopyText(scratch);
    record.hasTop = true;
    record.hasBottom = true;
    record.top = 100.0f;
    record.bottom = 0.0f;
    record.defaultInterval = 0.2f;
    prevActive[i] = sysInfo.cpu_infos[i].active_time;
    prevTime[i] = clock();
  }
  infoCount = count;
  infos = records.release();
}

ATarvoInfo::~ATarvoInfo()
{
  std::fputs("~ATarvoInfo()\n", stdout);
  delete[] infos;
}

float ATarvoInfo::GetValue(int index)
{
  CheckIndex(index);
  // On failure the previous snapshot stands, and the reading shows no work.
  (void)read(&sysInfo, sizeof(sysInfo));
  currentTime = clock();
  currentActive = sysInfo.cpu_infos[index].active_time;

  const bigtime_t work = currentActive - prevActive[index];
  const bigtime_t elapsed = currentTime - prevTime[index];
  if (elapsed < shortestInterval)
    return prevValue[index];
  prevTime[index] = currentTime;
  prevActive[index] = currentActive;
  // Counters that went back, or on by more than the time that passed, have
  // jumped: the difference is no measurement, and the new baseline is set.
  if (work < 0 || work > elapsed + counterJitter)
    return prevValue[index];
  const long double share = static_cast<long double>(work) / static_cast<long double>(elapsed);
  // Above 100 only by the ticks' rounding.
  const float value = static_cast<float>(std::min(share, 1.0L) * 100.0L);
  prevValue[index] = value;
  return value;
}
