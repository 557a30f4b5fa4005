#include "ProcessorTimes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const bigtime_t second = 1'000'000;

// Counter files in a folder of their own, rewritten in place as the kernel's
// are, so that the file stays the same file while it is open.
class ProcessorTimesTest : public testing::Test {
protected:
  void SetUp() override
  {
    std::string pattern = testing::TempDir() + "processor-times-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    statPath = folder + "/stat";
    possiblePath = folder + "/possible";
  }

  void TearDown() override
  {
    std::remove(statPath.c_str());
    std::remove(possiblePath.c_str());
    rmdir(folder.c_str());
  }

  static void Write(const std::string& path, const std::string& text)
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
  }

  // One processor line; only idle and iowait matter.
  static std::string Line(int number, uint64 idle, uint64 iowait)
  {
    return "cpu" + std::to_string(number) + " 7 0 3 " + std::to_string(idle) + " "
           + std::to_string(iowait) + " 0 1 0 0 0\n";
  }

  // Reads the counter file at readTime into a record filled with -1 first,
  // so that entries left alone show.
  static system_info Take(ProcessorTimes& times, bigtime_t readTime, status_t expected = B_OK)
  {
    auto info = std::make_unique<system_info>();
    info->cpu_count = -1;
    for (cpu_info& cpu : info->cpu_infos)
      cpu.active_time = -1;
    EXPECT_EQ(times.Read(), B_OK);
    EXPECT_EQ(times.Update(readTime, *info), expected);
    return *info;
  }

  static bigtime_t Ticks(uint64 ticks) { return static_cast<bigtime_t>(ticks) * second / hz; }

  // The clock of Fill, set by the test.
  static bigtime_t FakeClock() { return fakeNow; }
  static inline bigtime_t fakeNow = 0;

  static inline const bigtime_t hz = sysconf(_SC_CLK_TCK);
  std::string folder;
  std::string statPath;
  std::string possiblePath;
};

} // namespace

TEST_F(ProcessorTimesTest, WorkingTimeIsTheReadTimeLessIdleAndIowait)
{
  Write(possiblePath, "0-3\n");
  Write(statPath, "cpu  40 0 20 4000 100 0 1 0 0 0\n" + Line(0, 1000, 0) + Line(1, 900, 50)
                    + Line(2, 0, 0) + Line(3, 2000, 30)
                    + "intr 12345 0 0 7\nctxt 99\nbtime 1\nprocesses 5\n");
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
  const bigtime_t now = 100 * second;
  const system_info info = Take(times, now);
  ASSERT_EQ(info.cpu_count, 4);
  EXPECT_EQ(info.cpu_infos[0].active_time, now - Ticks(1000));
  EXPECT_EQ(info.cpu_infos[1].active_time, now - Ticks(950));
  EXPECT_EQ(info.cpu_infos[2].active_time, now);
  EXPECT_EQ(info.cpu_infos[3].active_time, now - Ticks(2030));
  EXPECT_EQ(info.cpu_infos[4].active_time, -1) << "beyond cpu_count is left alone";
}

TEST_F(ProcessorTimesTest, AnOfflineProcessorKeepsItsIndexAndItsTimeAwayIsNotWork)
{
  Write(possiblePath, "0-3\n");
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());

  Write(statPath, Line(0, 500, 0) + Line(1, 500, 0) + Line(2, 500, 0) + Line(3, 500, 0));
  const system_info before = Take(times, 10 * second);
  const bigtime_t frozen = before.cpu_infos[2].active_time;

  // Processor 2 goes offline: its line disappears and its counters stop.
  Write(statPath, Line(0, 550, 0) + Line(1, 600, 0) + Line(3, 580, 0));
  const system_info away = Take(times, 11 * second);
  ASSERT_EQ(away.cpu_count, 4);
  EXPECT_EQ(away.cpu_infos[2].active_time, frozen);
  EXPECT_EQ(away.cpu_infos[3].active_time, 11 * second - Ticks(580)) << "indexes stay put";

  // Back two seconds later with the idle time it had: those seconds were not work.
  Write(statPath, Line(0, 600, 0) + Line(1, 700, 0) + Line(2, 500, 0) + Line(3, 660, 0));
  const system_info back = Take(times, 12 * second);
  EXPECT_EQ(back.cpu_infos[2].active_time, frozen);

  // From then on it counts as before: half a second idle out of one.
  Write(statPath, Line(0, 650, 0) + Line(1, 800, 0) + Line(2, 550, 0) + Line(3, 740, 0));
  const system_info later = Take(times, 13 * second);
  EXPECT_EQ(later.cpu_infos[2].active_time, frozen + second - Ticks(50));
  EXPECT_EQ(later.cpu_infos[0].active_time, 13 * second - Ticks(650));
}

TEST_F(ProcessorTimesTest, AProcessorOfflineFromTheStartCountsFromItsArrival)
{
  Write(possiblePath, "0-1\n");
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
  Write(statPath, Line(0, 100, 0));
  EXPECT_EQ(Take(times, 5 * second).cpu_infos[1].active_time, 0);
  Write(statPath, Line(0, 150, 0) + Line(1, 300, 0));
  EXPECT_EQ(Take(times, 6 * second).cpu_infos[1].active_time, 0);
  Write(statPath, Line(0, 200, 0) + Line(1, 320, 0));
  EXPECT_EQ(Take(times, 7 * second).cpu_infos[1].active_time, second - Ticks(20));
}

TEST_F(ProcessorTimesTest, TheTableHasOneEntryPerPossibleProcessorWithGaps)
{
  struct Case {
    const char* name;
    const char* possible; // null: no such file
    std::vector<int> lines;
    int count;
  };
  const Case cases[] = {
    {"one processor", "0\n", {0}, 1},
    {"offline processors", "0-7\n", {0, 1, 4, 7}, 8},
    {"ranges with a gap", "0-3,8-11\n", {0, 1, 2, 3, 8, 9, 10, 11}, 12},
    {"many processors", "0-127\n", [] {
       std::vector<int> all;
       for (int i = 0; i < 128; ++i)
         all.push_back(i);
       return all;
     }(), 128},
    {"more than a record holds", "0-5000\n", {0, 1, 1023, 1024, 5000}, B_MAX_CPU_COUNT},
    {"no possible list", nullptr, {0, 1, 5}, 6},
    {"an unreadable list", "zero to three\n", {0, 2}, 3},
    {"a range backwards", "3-1\n", {0, 1}, 2},
    {"an empty list", "", {0, 3}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(possiblePath.c_str());
    if (c.possible != nullptr)
      Write(possiblePath, c.possible);
    std::string stat = "cpu  1 2 3 4 5 6 7 8 9 10\n";
    for (int number : c.lines)
      stat += Line(number, 10 * number, 1);
    Write(statPath, stat + "intr 1 2 3\n");
    ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
    const system_info info = Take(times, 1000 * second);
    ASSERT_EQ(info.cpu_count, c.count);
    std::vector<bool> listed(c.count);
    for (int number : c.lines) {
      if (number >= c.count)
        continue;
      listed[number] = true;
      EXPECT_EQ(info.cpu_infos[number].active_time, 1000 * second - Ticks(10 * number + 1))
        << "processor " << number;
    }
    for (int number = 0; number < c.count; ++number) {
      if (!listed[number]) {
        EXPECT_EQ(info.cpu_infos[number].active_time, 0) << "absent processor " << number;
      }
    }
  }
}

TEST_F(ProcessorTimesTest, MalformedLinesAreSkippedAndNothingElseIsTouched)
{
  Write(possiblePath, "0-5\n");
  Write(statPath, std::string("cpu  1 2 3 4 5 6 7 8 9 10\n")
                    + "cpu0 1 2 3 400 5 6 7 8 9 10\n"
                    + "cpu0 1 2 3 999 9 6 7 8 9 10\n" // a second line for 0 is ignored
                    + "cpu1 1 2 three 4 5\n"
                    + "cpu2 1 2 3\n"                     // too few counters
                    + "cpu3 1 2 3 99999999999999999999999 5\n" // overflows
                    + "cpu4 1 2 3 18446744073709551615 1\n"  // idle plus iowait overflows
                    + "cpuX 1 2 3 4 5\n"
                    + "cpu-1 1 2 3 4 5\n"
                    + "cpu1x 1 2 3 4 5\n"
                    + "cpu2 1 2 3 4 5x\n"
                    + "cpu99 1 2 3 4 5\n"                // beyond the table
                    + std::string("cpu1\0 1 2 3 4 5\n", 16)
                    + "cpu5 1 2 3 40 5 6 7 8 9 10");     // cut short: no newline
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
  const system_info info = Take(times, 50 * second);
  ASSERT_EQ(info.cpu_count, 6);
  EXPECT_EQ(info.cpu_infos[0].active_time, 50 * second - Ticks(405));
  for (int number = 1; number < 6; ++number)
    EXPECT_EQ(info.cpu_infos[number].active_time, 0) << "processor " << number;
}

TEST_F(ProcessorTimesTest, TextWithoutProcessorLinesFailsAndChangesNothing)
{
  const std::pair<const char*, std::string> cases[] = {
    {"empty", ""},
    {"only the total", "cpu  1 2 3 4 5 6 7 8 9 10\n"},
    {"text", "This is not a counter file.\nNor is this.\n"},
    {"binary", std::string("\x7f" "ELF\0\0\x01\x02\x03\ncpu", 13)},
    {"only a cut line", "cpu0 1 2 3 4 5"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    Write(possiblePath, "0-1\n");
    Write(statPath, text);
    ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
    const system_info info = Take(times, 10 * second, B_ERROR);
    EXPECT_EQ(info.cpu_count, -1);
    EXPECT_EQ(info.cpu_infos[0].active_time, -1);

    // Between good readings too: no processor is taken for offline, so
    // the time until the next good one still counts.
    Write(statPath, Line(0, 100, 0) + Line(1, 200, 0));
    (void)Take(times, 11 * second);
    Write(statPath, text);
    (void)Take(times, 12 * second, B_ERROR);
    Write(statPath, Line(0, 150, 0) + Line(1, 250, 0));
    const system_info after = Take(times, 13 * second);
    EXPECT_EQ(after.cpu_infos[0].active_time, 13 * second - Ticks(150));
    EXPECT_EQ(after.cpu_infos[1].active_time, 13 * second - Ticks(250));
  }
}

TEST_F(ProcessorTimesTest, IdleStepsBackNeitherLowerTheTimeNorLeaveABias)
{
  Write(possiblePath, "0\n");
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
  // idle + iowait at each reading, a tenth of a second apart; per-processor
  // iowait steps back at the second reading, idle leaps at the third.
  const uint64 idleTicks[][2] = {{600, 40}, {612, 30}, {650, 5}, {655, 5}, {662, 5}};
  bigtime_t previous = 0;
  bigtime_t highest = 0;
  for (size_t i = 0; i < std::size(idleTicks); ++i) {
    SCOPED_TRACE("reading " + std::to_string(i));
    const bigtime_t now = 10 * second + static_cast<bigtime_t>(i) * second / 10;
    Write(statPath, Line(0, idleTicks[i][0], idleTicks[i][1]));
    const bigtime_t active = Take(times, now).cpu_infos[0].active_time;
    const bigtime_t exact = now - Ticks(idleTicks[i][0] + idleTicks[i][1]);
    highest = std::max(highest, exact);
    EXPECT_GE(active, previous);
    // Never ahead of the highest exact value seen: the steps leave nothing behind.
    EXPECT_EQ(active, highest);
    previous = active;
  }
}

TEST_F(ProcessorTimesTest, IdleCountersThatLeapAheadOfTheClockStartOverLower)
{
  Write(possiblePath, "0\n");
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
  // A tenth of a second apart: idle leaps by ten minutes at the third
  // reading, then counts on from there.
  const uint64 idleTicks[] = {600, 605, 60605, 60610};
  const bigtime_t want[] = {10 * second - Ticks(600), 10 * second + second / 10 - Ticks(605),
                            10 * second + 2 * second / 10 - Ticks(60605),
                            10 * second + 3 * second / 10 - Ticks(60610)};
  for (size_t i = 0; i < std::size(idleTicks); ++i) {
    SCOPED_TRACE("reading " + std::to_string(i));
    Write(statPath, Line(0, idleTicks[i], 0));
    const bigtime_t now = 10 * second + static_cast<bigtime_t>(i) * second / 10;
    EXPECT_EQ(Take(times, now).cpu_infos[0].active_time, want[i]);
  }
}

TEST_F(ProcessorTimesTest, HugeCountersAndTimesStayDefined)
{
  Write(possiblePath, "0-2\n");
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
  Write(statPath, Line(0, 18446744073709551000ull, 0) + Line(1, 0, 0) + Line(2, 5, 0));
  const system_info first = Take(times, INT64_MAX);
  EXPECT_EQ(first.cpu_infos[0].active_time, 0);
  EXPECT_EQ(first.cpu_infos[1].active_time, INT64_MAX);
  Write(statPath, Line(0, 0, 0) + Line(2, 5, 0));
  const system_info later = Take(times, -INT64_MAX);
  for (int number = 0; number < 3; ++number) {
    SCOPED_TRACE(number);
    EXPECT_GE(later.cpu_infos[number].active_time, first.cpu_infos[number].active_time);
  }
  Write(statPath, Line(0, 1, 0) + Line(1, 18446744073709551000ull, 0) + Line(2, 5, 0));
  (void)Take(times, INT64_MAX);
}

TEST_F(ProcessorTimesTest, AFileLargerThanTheBufferIsReadWhole)
{
  Write(possiblePath, "0-1\n");
  // Real files begin with the processors; this one makes the buffer grow twice
  // before they come, and still reads them from one moment.
  const std::string padding = "intr" + std::string(100'000, ' ') + "0\n";
  Write(statPath, padding + Line(0, 100, 0) + Line(1, 200, 0));
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
  const system_info info = Take(times, 20 * second);
  EXPECT_EQ(info.cpu_infos[0].active_time, 20 * second - Ticks(100));
  EXPECT_EQ(info.cpu_infos[1].active_time, 20 * second - Ticks(200));
}

TEST_F(ProcessorTimesTest, AMissingFileFailsUntilItAppears)
{
  Write(possiblePath, "0\n");
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str());
  EXPECT_EQ(times.Read(), B_ENTRY_NOT_FOUND);
  Write(statPath, Line(0, 100, 0));
  EXPECT_EQ(Take(times, 3 * second).cpu_infos[0].active_time, 3 * second - Ticks(100));
}

TEST_F(ProcessorTimesTest, ReadingsWithinTheIntervalShareOneRead)
{
  Write(possiblePath, "0-1\n");
  const std::string counters = Line(0, 100, 0) + Line(1, 300, 5);
  ProcessorTimes times(statPath.c_str(), possiblePath.c_str(), FakeClock);
  const bigtime_t start = 40 * second;
  const bigtime_t interval = ProcessorTimes::sharedFor;
  // The idle counters stand still, so a new read shows by the time it was
  // taken at; an empty text shows a read by failing.
  struct Step {
    const char* name;
    bigtime_t at;       // since start
    bool counters;      // or an empty text
    status_t status;
    bigtime_t readAt;   // since start: the reading given
  };
  const Step steps[] = {
    {"the first call reads", 0, true, B_OK, 0},
    {"shared, time of the read and all", interval - 1, true, B_OK, 0},
    {"read again once the interval is over", interval, true, B_OK, interval},
    {"shared: the emptied text is not read", 2 * interval - 1, false, B_OK, interval},
    {"a failed read", 2 * interval, false, B_ERROR, 0},
    {"a failure is not shared", 2 * interval + 1, true, B_OK, 2 * interval + 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Write(statPath, step.counters ? counters : "");
    fakeNow = start + step.at;
    auto info = std::make_unique<system_info>();
    info->cpu_count = -1;
    ASSERT_EQ(times.Fill(*info), step.status);
    if (step.status != B_OK) {
      EXPECT_EQ(info->cpu_count, -1);
      continue;
    }
    ASSERT_EQ(info->cpu_count, 2);
    EXPECT_EQ(info->cpu_infos[0].active_time, start + step.readAt - Ticks(100));
    EXPECT_EQ(info->cpu_infos[1].active_time, start + step.readAt - Ticks(305));
  }
}
