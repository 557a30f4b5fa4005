#include "ProcessorTimes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr size_t firstTextSize = 16 * 1024;
// A counter file larger than this is read only this far (a device that never
// ends, say); the processor lines come first in any real one.
constexpr size_t largestTextSize = 16 * 1024 * 1024;

bigtime_t SaturatingSub(bigtime_t a, bigtime_t b)
{
  bigtime_t result;
  if (__builtin_sub_overflow(a, b, &result))
    return b < 0 ? INT64_MAX : INT64_MIN;
  return result;
}

// Reads an unsigned decimal number; false when there is none or it overflows.
bool ParseNumber(const char*& cursor, const char* end, uint64& value)
{
  const char* start = cursor;
  uint64 result = 0;
  for (; cursor < end && *cursor >= '0' && *cursor <= '9'; ++cursor) {
    const uint64 digit = static_cast<uint64>(*cursor - '0');
    if (result > (UINT64_MAX - digit) / 10)
      return false;
    result = result * 10 + digit;
  }
  value = result;
  return cursor != start;
}

bool SkipSpaces(const char*& cursor, const char* end)
{
  const char* start = cursor;
  while (cursor < end && *cursor == ' ')
    ++cursor;
  return cursor != start;
}

// Reads "cpuN user nice system idle iowait ...": the processor number and its
// idle plus iowait ticks. False for every other line (the "cpu" total too)
// and for a processor line whose first five counters are not numbers.
bool ParseProcessorLine(const char* cursor, const char* end, uint64& number, uint64& idleTicks)
{
  if (end - cursor < 3 || std::memcmp(cursor, "cpu", 3) != 0)
    return false;
  cursor += 3;
  if (!ParseNumber(cursor, end, number))
    return false;
  uint64 counters[5]; // user nice system idle iowait
  for (uint64& counter : counters) {
    if (!SkipSpaces(cursor, end) || !ParseNumber(cursor, end, counter))
      return false;
  }
  if (cursor != end && *cursor != ' ')
    return false;
  return !__builtin_add_overflow(counters[3], counters[4], &idleTicks);
}

// Calls found(number, idleTicks) for each processor line of text. A last line
// without its newline may have been cut short and is not trusted.
template <typename Found>
void ForEachProcessor(const char* text, size_t length, Found found)
{
  const char* const end = text + length;
  for (const char* line = text; line < end;) {
    const auto* lineEnd = static_cast<const char*>(std::memchr(line, '\n', end - line));
    if (lineEnd == nullptr)
      return;
    uint64 number;
    uint64 idleTicks;
    if (ParseProcessorLine(line, lineEnd, number, idleTicks))
      found(number, idleTicks);
    line = lineEnd + 1;
  }
}

// The highest number plus one of a list such as "0-3,8-11", capped at
// B_MAX_CPU_COUNT; 0 when the file is missing or holds no such list.
size_t CountPossible(const char* path)
{
  std::ifstream file(path);
  std::string list;
  if (!std::getline(file, list))
    return 0;
  const char* cursor = list.data();
  const char* const end = cursor + list.size();
  uint64 count = 0;
  while (true) {
    uint64 first;
    uint64 last;
    if (!ParseNumber(cursor, end, first))
      return 0;
    last = first;
    if (cursor < end && *cursor == '-' && (!ParseNumber(++cursor, end, last) || last < first))
      return 0;
    count = std::max(count, std::min<uint64>(last, B_MAX_CPU_COUNT - 1) + 1);
    if (cursor == end)
      return count;
    if (*cursor++ != ',')
      return 0;
  }
}

uint64 TicksPerSecond()
{
  const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<uint64>(ticks) : 100;
}

} // namespace

ProcessorTimes::ProcessorTimes(const char* statPath, const char* possiblePath,
                               bigtime_t (*clock)())
  : statPath(statPath),
    file(nullptr, std::fclose),
    text(firstTextSize),
    ticksPerSecond(TicksPerSecond()),
    processors(CountPossible(possiblePath)),
    clock(clock)
{
}

status_t ProcessorTimes::Fill(system_info& info)
{
  if (lastReadTime) {
    const bigtime_t age = SaturatingSub(clock(), *lastReadTime);
    if (age >= 0 && age < sharedFor) {
      Report(info);
      return B_OK;
    }
  }
  if (status_t status = Read(); status != B_OK)
    return status;
  return Update(clock(), info);
}

status_t ProcessorTimes::Read()
{
  textLength = 0;
  if (file == nullptr) {
    // stdio only owns the descriptor: every read is one pread from the start.
    file.reset(std::fopen(statPath.c_str(), "re"));
    if (file == nullptr)
      return status_from_errno(errno);
  }
  while (true) {
    const ssize_t length = pread(fileno(file.get()), text.data(), text.size(), 0);
    if (length < 0) {
      if (errno == EINTR)
        continue;
      return status_from_errno(errno);
    }
    textLength = static_cast<size_t>(length);
    if (textLength < text.size() || text.size() >= largestTextSize)
      return B_OK;
    // The text may go on: read it all again, so that it is all of one moment.
    text.resize(text.size() * 2);
  }
}

status_t ProcessorTimes::Update(bigtime_t readTime, system_info& info)
{
  if (processors.empty()) {
    uint64 count = 0;
    ForEachProcessor(text.data(), textLength, [&](uint64 number, uint64) {
      count = std::max(count, std::min<uint64>(number, B_MAX_CPU_COUNT - 1) + 1);
    });
    processors.resize(count);
  }

  ++updates;
  const bool clockAdvanced = !lastReadTime || readTime >= *lastReadTime;
  bool found = false;
  ForEachProcessor(text.data(), textLength, [&](uint64 number, uint64 idleTicks) {
    if (number >= processors.size() || processors[number].seenIn == updates)
      return;
    Processor& processor = processors[number];
    processor.seenIn = updates;
    Track(processor, readTime, idleTicks, clockAdvanced);
    found = true;
  });
  // Not a reading: every processor stays as it was, online ones included.
  if (!found) {
    lastReadTime.reset();
    return B_ERROR;
  }
  for (Processor& processor : processors) {
    if (processor.seenIn != updates)
      processor.online = false;
  }
  lastReadTime = readTime;
  Report(info);
  return B_OK;
}

void ProcessorTimes::Track(Processor& processor, bigtime_t readTime, uint64 idleTicks,
                           bool clockAdvanced)
{
  const bigtime_t notIdle = SaturatingSub(readTime, TicksToMicroseconds(idleTicks));
  if (!processor.online) {
    // Back from being offline: the time since its last reading was not work.
    processor.away = SaturatingSub(notIdle, processor.active);
    processor.online = true;
    return;
  }
  const bigtime_t working = SaturatingSub(notIdle, processor.away);
  if (clockAdvanced && working < SaturatingSub(processor.active, jumpAhead)) {
    processor.active = working;
    return;
  }
  // The idle counters move in whole ticks and per-processor iowait can step
  // back; keeping the highest value leaves no bias behind.
  processor.active = std::max(processor.active, working);
}

void ProcessorTimes::Report(system_info& info) const
{
  info.cpu_count = static_cast<int32>(processors.size());
  for (size_t i = 0; i < processors.size(); ++i)
    info.cpu_infos[i].active_time = processors[i].active;
}

bigtime_t ProcessorTimes::TicksToMicroseconds(uint64 ticks) const
{
  constexpr uint64 microsecondsPerSecond = 1'000'000;
  // Beyond that, thousands of years: not a real counter.
  if (ticks > INT64_MAX / microsecondsPerSecond)
    return INT64_MAX;
  return static_cast<bigtime_t>(ticks * microsecondsPerSecond / ticksPerSecond);
}
