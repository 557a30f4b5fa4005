#include <FleetReadings.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "FakeFleet.h"
#include "FleetTesting.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Rounds run every 100 ms.
constexpr auto soon = 5s;

} // namespace

TEST(FleetReadings, OneThreadKeepsEveryWatchedInstanceUpToDate)
{
  FakeFleet fleet;
  fleet.Set("a", {"10", "20"});
  fleet.Set("b", {"30", "40"});
  testing::internal::CaptureStderr();
  auto readings = std::make_unique<FleetReadings>();
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(fleet.Server().Requests().empty()) << "nothing is asked before the first Watch";

  const auto first = readings->Watch(SettingsFor(fleet.Url()), {"a", "b"});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(Within(soon, [&] { return first[0]->cpu == 10.0f && first[1]->memory == 40.0f; }));
  // A second watcher shares the readings it has in common with the first.
  const auto second = readings->Watch(SettingsFor(fleet.Url()), {"c", "b"});
  EXPECT_EQ(second[1], first[1]);
  fleet.Set("c", {"50", "60"});
  fleet.Set("a", {"11", "21"});
  EXPECT_TRUE(Within(soon, [&] { return second[0]->memory == 60.0f && first[0]->cpu == 11.0f; }));

  // A vanished instance reads 0, the others go on.
  fleet.Remove("a");
  fleet.Set("b", {"31", "41"});
  EXPECT_TRUE(Within(soon, [&] { return first[0]->cpu == 0.0f && first[0]->memory == 0.0f; }));
  EXPECT_TRUE(Within(soon, [&] { return first[1]->cpu == 31.0f; }));

  // A server that stalls: every reading goes to 0, and reading goes on
  // without a wait meanwhile.
  fleet.Reply({.body = "{}", .delay = 10s});
  EXPECT_TRUE(Within(soon, [&] { return first[1]->cpu == 0.0f && second[0]->memory == 0.0f; }));
  const Clock::time_point start = Clock::now();
  readings.reset();
  EXPECT_LT(Clock::now() - start, 2s) << "the thread ends within a request's time";
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("no readings for a"), std::string::npos) << lines;
  EXPECT_NE(lines.find("does not answer"), std::string::npos) << lines;
}

TEST(FleetReadings, OtherSettingsMoveTheThreadToTheirServer)
{
  FakeFleet one;
  one.Set("a", {"10", "20"});
  one.Set("b", {"30", ""});
  FakeFleet other;
  other.Set("c", {"50", "60"});
  other.Set("a", {"70", "80"});
  FleetReadings readings;
  const auto first = readings.Watch(SettingsFor(one.Url()), {"a", "b"});
  EXPECT_TRUE(Within(soon, [&] { return first[0]->cpu == 10.0f && readings.Summary().down == 1.0f; }));
  // Unusable settings leave the thread where it is.
  FleetSettings broken = SettingsFor(other.Url());
  broken.problem = "line 1: unknown setting 'x'";
  (void)readings.Watch(broken, {"c"});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(first[0]->cpu, 10.0f);
  EXPECT_TRUE(other.Server().Requests().empty());
  // Until the new server's first round, the summary reads 0 as every
  // instance does, not the old fleet's figures.
  other.Reply({.body = "{}", .delay = 1s});
  const auto second = readings.Watch(SettingsFor(other.Url()), {"a", "c"});
  EXPECT_EQ(readings.Summary().cpuAverage, 0.0f);
  EXPECT_EQ(readings.Summary().down, 0.0f);
  // The summary is the new server's machines' alone; b, which it does not
  // watch, reads 0.
  other.Recover();
  EXPECT_EQ(second[0], first[0]);
  EXPECT_TRUE(Within(soon, [&] {
    return first[0]->cpu == 70.0f && second[1]->memory == 60.0f && readings.Summary().down == 0.0f
           && readings.Summary().cpuAverage == 60.0f;
  }));
  EXPECT_EQ(first[1]->cpu, 0.0f);
}

TEST(FleetReadings, ReadingsAreSafeToReadWhileRoundsStoreThem)
{
  FakeFleet fleet;
  for (int i = 0; i < 20; ++i)
    fleet.Set("m" + std::to_string(i), {std::to_string(i), std::to_string(100 - i)});
  FleetReadings readings;
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i)
    names.push_back("m" + std::to_string(i));
  const auto watched = readings.Watch(SettingsFor(fleet.Url()), names);
  // Readers on two threads while rounds store: every value read is one the
  // server gave or the 0 before it.
  std::atomic<bool> bad = false;
  auto read = [&] {
    for (const Clock::time_point end = Clock::now() + 500ms; Clock::now() < end;) {
      for (size_t i = 0; i < watched.size(); ++i) {
        const float cpu = watched[i]->cpu.load();
        if (cpu != 0.0f && cpu != static_cast<float>(i))
          bad = true;
      }
    }
  };
  std::thread other(read);
  read();
  other.join();
  EXPECT_FALSE(bad);
  EXPECT_TRUE(Within(soon, [&] { return watched[19]->memory == 81.0f; }));
}
