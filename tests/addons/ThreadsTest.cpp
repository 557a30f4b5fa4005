#include "AddOnUnderTest.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/wait.h>

namespace {

// Sorts its own copy, so the caller's order stays. Needs at least one value; of eleven it returns
// index 5, with five on either side.
double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Gives 0 when the file cannot be opened, as the extraction then leaves value alone.
long long ReadNumber(const char* path)
{
  long long value = 0;
  std::ifstream(path) >> value;
  return value;
}

// Threads that wait until the object goes.
class WaitingThreads {
public:
  explicit WaitingThreads(int count)
  {
    for (int i = 0; i < count; ++i)
      threads.emplace_back([this] {
        std::unique_lock hold(lock);
        // The condition is checked under the lock before sleeping, so a thread that gets here
        // after notify_all still sees done and leaves.
        released.wait(hold, [this] { return done; });
      });
  }
  // Joins every thread before the members go, as the threads use lock, released and done until
  // they return.
  ~WaitingThreads()
  {
    {
      std::scoped_lock hold(lock);
      done = true;
    }
    released.notify_all();
    for (std::thread& thread : threads)
      thread.join();
  }

private:
  std::mutex lock; // guards done
  std::condition_variable released;
  bool done = false;
  std::vector<std::thread> threads;
};

} // namespace

TEST(Threads, OffersItsInfosWithTheirUnitsAndScale)
{
  AddOnUnderTest addOn("Threads");
  ASSERT_TRUE(addOn.Loaded());
  MasterTarvoInfo& info = addOn.Make();
  ASSERT_EQ(AddOnUnderTest::Names(info),
            (std::vector<std::string>{"Free threads", "Processes", "Process creations"}));
  const char* units[] = {"thousand threads", "processes", "per second"};
  // Each thread takes an id as well as a place among the threads, so the smaller limit decides:
  // with a pid_max of 32768 below threads-max, the top value is 32.768 thousand.
  const double limit = static_cast<double>(
    std::min(ReadNumber("/proc/sys/kernel/threads-max"), ReadNumber("/proc/sys/kernel/pid_max")));
  for (int index = 0; index < info.NumberOfInfos(); ++index) {
    SCOPED_TRACE(info.Name(index));
    EXPECT_STREQ(info.Category(index), "Threads");
    EXPECT_STREQ(info.Units(index), units[index]);
    EXPECT_GT(info.TopValue(index), 0.0f);
    EXPECT_LE(info.TopValue(index), 9999.0f) << "four digits";
  }
  EXPECT_FLOAT_EQ(info.TopValue(0), static_cast<float>(limit / 1000));
  const float free = info.GetValue(0);
  EXPECT_GT(free, 0.0f);
  EXPECT_LT(free, info.TopValue(0));

  // Processes: the folders of /proc named by a number, as the test counts them.
  long long processes = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    processes += entry.is_directory() && std::isdigit(entry.path().filename().string()[0]) ? 1 : 0;
  EXPECT_NEAR(info.GetValue(1), static_cast<double>(processes), std::max(20.0, processes * 0.2));
}

// A hundred more threads, a hundred fewer free ones: the median of trials
// that take the reading with the threads running against the mean of the
// readings before and after. Other programs start and end threads
// meanwhile, on a shared machine many: only the trials whose readings
// before and after differ by two threads at most count.
TEST(Threads, AHundredThreadsLowerFreeThreadsByAHundred)
{
  AddOnUnderTest addOn("Threads");
  ASSERT_TRUE(addOn.Loaded());
  MasterTarvoInfo& info = addOn.Make();
  std::vector<double> drops;
  constexpr size_t quietTrials = 11;
  for (int trial = 0; trial < 200 && drops.size() < quietTrials; ++trial) {
    const double before = info.GetValue(0);
    double held;
    {
      WaitingThreads threads(100);
      held = info.GetValue(0);
    }
    const double after = info.GetValue(0);
    if (std::abs(before - after) * 1000 <= 2)
      drops.push_back(((before + after) / 2 - held) * 1000);
  }
  if (drops.size() < quietTrials)
    GTEST_SKIP() << "other programs' threads came and went in " << 200 - drops.size()
                 << " of 200 trials";
  EXPECT_NEAR(Median(drops), 100, 5);
}

TEST(Threads, ProcessesStartedAreCountedAsCreations)
{
  AddOnUnderTest addOn("Threads");
  ASSERT_TRUE(addOn.Loaded());
  MasterTarvoInfo& info = addOn.Make();
  const int creations = AddOnUnderTest::IndexOf(info, "Process creations");
  (void)info.GetValue(creations);
  const TestClock::time_point start = TestClock::now();
  constexpr int started = 50;
  for (int i = 0; i < started; ++i) {
    const pid_t child = fork();
    // _exit skips the exit handlers and stream buffers the child copied from the test process.
    if (child == 0)
      _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
  }
  usleep(100'000);
  const double perSecond = info.GetValue(creations);
  // Rate times elapsed time gives back a count: 50 children within 0.15 s read as about 333 per
  // second, and 333 * 0.15 is 50.
  const double elapsed = SecondsSince(start);
  // Other programs start processes too: at least ours are counted.
  EXPECT_GE(perSecond * elapsed, started * 0.95);
}
