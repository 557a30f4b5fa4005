/*
 * Checks system_time and get_system_info on the running machine, where exact values cannot be
 * known, so the tests compare order and bounds instead. The clock is held between two readings of
 * CLOCK_MONOTONIC, and processor times are compared from one reading to the next. Read fetches a
 * record that must succeed, while the tests for refusal and for threads call get_system_info
 * directly because its result is what they examine.
 */
#include <SystemInfo.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

// Nanoseconds are cut off, not rounded: 2 s and 345678901 ns give 2345678. A clock that rounded up
// could land one microsecond past the later reading.
bigtime_t Monotonic()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<bigtime_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

std::unique_ptr<system_info> Read()
{
  auto info = std::make_unique<system_info>();
  EXPECT_EQ(get_system_info(info.get(), sizeof(system_info)), B_OK);
  return info;
}

} // namespace

TEST(SystemInfo, SystemTimeIsTheMonotonicClockInMicroseconds)
{
  const bigtime_t before = Monotonic();
  const bigtime_t now = system_time();
  const bigtime_t after = Monotonic();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST(SystemInfo, ReportsEveryPossibleProcessorWithTimesThatOnlyRise)
{
  const auto first = Read();
  // The configured count includes processors that are offline, so they have entries too.
  EXPECT_EQ(first->cpu_count, sysconf(_SC_NPROCESSORS_CONF));
  usleep(30'000);
  const auto second = Read();
  const bigtime_t now = system_time();
  ASSERT_EQ(second->cpu_count, first->cpu_count);
  for (int32 i = 0; i < first->cpu_count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(first->cpu_infos[i].active_time, 0);
    EXPECT_GE(second->cpu_infos[i].active_time, first->cpu_infos[i].active_time);
    // Working time is bounded by the clock, and now was read after the record was filled.
    EXPECT_LE(second->cpu_infos[i].active_time, now);
  }
}

TEST(SystemInfo, RejectsANullRecordOrOneTooSmall)
{
  auto info = std::make_unique<system_info>();
  // A value no real record holds, to show that the refused calls wrote nothing.
  info->cpu_count = -7;
  EXPECT_EQ(get_system_info(nullptr, sizeof(system_info)), B_BAD_VALUE);
  EXPECT_EQ(get_system_info(info.get(), sizeof(system_info) - 1), B_BAD_VALUE);
  EXPECT_EQ(get_system_info(info.get(), 0), B_BAD_VALUE);
  EXPECT_EQ(info->cpu_count, -7);
  // A caller with a larger record is served; only a smaller one is refused.
  EXPECT_EQ(get_system_info(info.get(), sizeof(system_info) + 64), B_OK);
  EXPECT_GT(info->cpu_count, 0);
}

TEST(SystemInfo, ManyThreadsReadAtOnce)
{
  std::vector<std::thread> threads;
  // Each thread counts in its own element and the sums are read after the joins, so no lock is
  // needed.
  std::vector<int> failures(8);
  for (size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&failures, t] {
      auto previous = std::make_unique<system_info>();
      auto info = std::make_unique<system_info>();
      if (get_system_info(previous.get(), sizeof(system_info)) != B_OK)
        ++failures[t];
      for (int i = 0; i < 200; ++i) {
        // Calls close together share a reading; the pauses make some read anew.
        if (i % 20 == 0)
          usleep(300);
        if (get_system_info(info.get(), sizeof(system_info)) != B_OK
            || info->cpu_count != previous->cpu_count)
          ++failures[t];
        for (int32 cpu = 0; cpu < info->cpu_count; ++cpu) {
          if (info->cpu_infos[cpu].active_time < previous->cpu_infos[cpu].active_time)
            ++failures[t];
        }
        // The newest record becomes the one to compare with, and the older one is overwritten in
        // the next round.
        std::swap(info, previous);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (size_t t = 0; t < failures.size(); ++t)
    EXPECT_EQ(failures[t], 0) << "thread " << t;
}
