#include <AddOnTesting.h>
#include <MasterTarvoInfo.h>
#include <SystemInfo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// The Tachlet add-on, loaded by its leaf name exactly as the program loads it.
class Tachlet : public testing::Test {
protected:
  void SetUp() override
  {
    image = load_add_on("Tachlet");
    ASSERT_GT(image, 0) << strstatus(image);
    factory = FindFactory(image);
    ASSERT_NE(factory, nullptr);
  }

  void TearDown() override
  {
    made.clear(); // their code lives in the image
    if (image > 0) {
      EXPECT_EQ(unload_add_on(image), B_OK);
    }
  }

  // An object that is deleted, quietly, at the end of the test.
  MasterTarvoInfo& Make()
  {
    MasterTarvoInfo* info = factory();
    EXPECT_NE(info, nullptr);
    KeepTexts(*info);
    made.emplace_back(info);
    return *info;
  }

  static void Wait(int milliseconds) { usleep(milliseconds * 1000); }

  image_id image = 0;
  InfoClassFactory factory = nullptr;

private:
  struct QuietDelete {
    void operator()(MasterTarvoInfo* info) const
    {
      testing::internal::CaptureStdout();
      delete info;
      (void)testing::internal::GetCapturedStdout();
    }
  };
  std::vector<std::unique_ptr<MasterTarvoInfo, QuietDelete>> made;
};

// Keeps one processor busy, from a thread pinned to it, while it lives.
class BusyProcessor {
public:
  explicit BusyProcessor(int processor) : thread([this, processor] { Spin(processor); })
  {
    while (!started)
      std::this_thread::yield();
  }
  ~BusyProcessor()
  {
    stop = true;
    thread.join();
  }
  bool Pinned() const { return pinned; }

private:
  void Spin(int processor)
  {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    pinned = pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0
             && sched_getcpu() == processor;
    started = true;
    while (!stop) {
    }
  }

  std::atomic<bool> started = false;
  std::atomic<bool> pinned = false;
  std::atomic<bool> stop = false;
  std::thread thread;
};

bool MayRunOn(int processor)
{
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_ISSET(processor, &set);
}

int32 ProcessorCount()
{
  auto info = std::make_unique<system_info>();
  EXPECT_EQ(get_system_info(info.get(), sizeof(system_info)), B_OK);
  return info->cpu_count;
}

} // namespace

TEST_F(Tachlet, OffersOneInfoPerProcessorWithEveryField)
{
  MasterTarvoInfo& info = Make();
  ASSERT_EQ(info.NumberOfInfos(), ProcessorCount());
  EXPECT_EQ(info.NumberOfInfos(), sysconf(_SC_NPROCESSORS_CONF));
  for (int index = 0; index < info.NumberOfInfos(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_STREQ(info.Name(index), ("Processor " + std::to_string(index + 1) + " usage").c_str());
    EXPECT_STREQ(info.Category(index), "Processor usage");
    EXPECT_STREQ(info.Units(index), "%");
    EXPECT_TRUE(info.HasTopValue(index));
    EXPECT_TRUE(info.HasBottomValue(index));
    EXPECT_EQ(info.TopValue(index), 100.0f);
    EXPECT_EQ(info.BottomValue(index), 0.0f);
    EXPECT_EQ(info.DefaultInterVal(index), 0.2f);
  }
  // Each text has a heap block of its own.
  if (info.NumberOfInfos() > 1) {
    EXPECT_NE(info.Category(0), info.Category(1));
  }
}

TEST_F(Tachlet, TextsOutliveTheObjectAndTheImage)
{
  MasterTarvoInfo* info = factory();
  ASSERT_NE(info, nullptr);
  KeepTexts(*info);
  const int count = info->NumberOfInfos();
  ASSERT_GT(count, 0);
  const char* name = info->Name(count - 1);
  const char* category = info->Category(0);
  const char* units = info->Units(0);

  testing::internal::CaptureStdout();
  delete info;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "~ATarvoInfo()\n");

  ASSERT_EQ(unload_add_on(image), B_OK);
  image = 0;
  EXPECT_FALSE(IsMapped(AddOnPath("Tachlet"))) << "the image stayed loaded";
  EXPECT_STREQ(name, ("Processor " + std::to_string(count) + " usage").c_str());
  EXPECT_STREQ(category, "Processor usage");
  EXPECT_STREQ(units, "%");
}

TEST_F(Tachlet, ABusyProcessorReadsNearlyFullInEveryObject)
{
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int processor = 0;
  while (processor < CPU_SETSIZE && !CPU_ISSET(processor, &allowed))
    ++processor;
  MasterTarvoInfo& first = Make();
  MasterTarvoInfo& second = Make();
  ASSERT_LT(processor, first.NumberOfInfos());

  BusyProcessor busy(processor);
  ASSERT_TRUE(busy.Pinned());
  Wait(300);
  EXPECT_GT(first.GetValue(processor), 80.0f);
  // The other object has its own baseline, from its construction.
  EXPECT_GT(second.GetValue(processor), 80.0f);
}

TEST_F(Tachlet, EveryReadingIsFiniteAndWithinRange)
{
  MasterTarvoInfo& info = Make();
  Wait(300);
  for (int index = 0; index < info.NumberOfInfos(); ++index) {
    SCOPED_TRACE(index);
    const float value = info.GetValue(index);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_GE(value, 0.0f);
    EXPECT_LE(value, 100.0f);
  }
}

TEST_F(Tachlet, EachProcessorKeepsItsOwnBaseline)
{
  if (!MayRunOn(0) || ProcessorCount() < 2)
    GTEST_SKIP() << "needs processors 0 and 1";
  MasterTarvoInfo& info = Make();
  BusyProcessor busy(0);
  ASSERT_TRUE(busy.Pinned());
  Wait(300);
  (void)info.GetValue(1);
  Wait(30);
  (void)info.GetValue(1);
  // Since construction, not since the readings of processor 1.
  EXPECT_GT(info.GetValue(0), 80.0f);
}

TEST_F(Tachlet, AReadingRightAfterTheLastRepeatsIt)
{
  // Only readings that end within 20 ms of the baseline are bound to
  // repeat: on a loaded machine the test itself may be held up for longer,
  // and then a fresh reading is right.
  const auto soon = [](bigtime_t since) { return system_time() - since < 20'000; };
  const bigtime_t made = system_time();
  MasterTarvoInfo& info = Make();
  // Nothing read yet: too soon after construction for a value of its own.
  const float first = info.GetValue(0);
  if (soon(made)) {
    EXPECT_EQ(first, 0.0f);
  }
  Wait(50);
  const bigtime_t read = system_time();
  const float value = info.GetValue(0);
  EXPECT_TRUE(std::isfinite(value));
  for (int i = 0; i < 100; ++i) {
    const float again = info.GetValue(0);
    if (!soon(read))
      break;
    ASSERT_EQ(again, value) << "reading " << i;
  }
}

TEST_F(Tachlet, AnIndexOutOfRangeEndsTheProcess)
{
  MasterTarvoInfo& info = Make();
  for (int index : {-1, info.NumberOfInfos()}) {
    SCOPED_TRACE(index);
    EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        (void)info.GetValue(index);
        std::_Exit(0);
      },
      testing::ExitedWithCode(1), "^Error in MasterTarvoInfo: Out of bounds access\n$");
  }
}
