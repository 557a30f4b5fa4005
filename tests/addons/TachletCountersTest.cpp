// Tachlet's readings from counter texts written by the test, read through
// the kernel kit's counter parser at the test's clock.

#include "ATarvoInfo.h"
#include "ProcessorTimes.h"

#include <AddOnTesting.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr bigtime_t second = 1'000'000;

class TachletCounters : public testing::Test {
protected:
  void SetUp() override
  {
    std::string pattern = testing::TempDir() + "tachlet-counters-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    Write(folder + "/possible", "0\n");
    Write(Stat(), Line(0));
    times = std::make_unique<ProcessorTimes>(Stat().c_str(), (folder + "/possible").c_str(), Now);
    now = 10 * second;
    info = std::make_unique<ATarvoInfo>(Read, Now);
    KeepTexts(*info);
  }

  void TearDown() override
  {
    testing::internal::CaptureStdout();
    info.reset();
    (void)testing::internal::GetCapturedStdout();
    times.reset();
    std::remove(Stat().c_str());
    std::remove((folder + "/possible").c_str());
    rmdir(folder.c_str());
  }

  std::string Stat() const { return folder + "/stat"; }
  static void Write(const std::string& path, const std::string& text)
  {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string Line(uint64 idleTicks)
  {
    return "cpu0 7 0 3 " + std::to_string(idleTicks) + " 0 0 1 0 0 0\n";
  }

  // A tenth of a second later, with processor 0's idle counter at idleTicks.
  float ReadingAt(uint64 idleTicks)
  {
    now += second / 10;
    Write(Stat(), Line(idleTicks));
    return info->GetValue(0);
  }

  static status_t Read(system_info* system, size_t) { return times->Fill(*system); }
  static bigtime_t Now() { return now; }

  static inline std::unique_ptr<ProcessorTimes> times;
  static inline bigtime_t now = 0;
  std::string folder;
  std::unique_ptr<ATarvoInfo> info;
};

} // namespace

TEST_F(TachletCounters, AJumpGivesThePreviousReadingOnceThenSoundOnes)
{
  // Processor 0's idle counter (in ticks of 10 ms, 0 at construction) at
  // readings a tenth of a second apart, and the reading it gives.
  struct Step {
    const char* name;
    uint64 idleTicks;
    float reading;
  };
  const Step steps[] = {
    {"idle half the time", 5, 50},
    {"idle 8 ticks of 10", 13, 20},
    {"idle leaps ten minutes ahead", 60013, 20},
    {"then counts on", 60016, 70},
    {"idle falls ten minutes back", 16, 70},
    {"then counts on, idle all the time", 26, 0},
    {"a tick back: 110 % by rounding", 25, 100},
    {"idle again", 35, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const float reading = ReadingAt(step.idleTicks);
    EXPECT_FLOAT_EQ(reading, step.reading);
    EXPECT_GE(reading, 0.0f);
    EXPECT_LE(reading, 100.0f);
  }
}
