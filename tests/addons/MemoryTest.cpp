#include "AddOnUnderTest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr size_t gibibyte = size_t{1} << 30;

// A line of /proc/meminfo ("MemTotal:"), in bytes.
double MeminfoBytes(const std::string& wanted)
{
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kibibytes = 0;
  while (meminfo >> key >> kibibytes) {
    if (key == wanted)
      return kibibytes * 1024;
    meminfo.ignore(64, '\n');
  }
  return 0;
}

double MemTotalBytes()
{
  return MeminfoBytes("MemTotal:");
}

// size bytes of fresh memory, every page of it touched. The kernel fills
// it in at once, so that others' allocations meanwhile disturb little, and
// straight from the kernel: a sanitizer's own mmap would clear its shadow of
// the block, an eighth as much memory again.
void* Touched(size_t size)
{
  const long block = syscall(SYS_mmap, nullptr, size, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (block == -1)
    std::abort();
  return reinterpret_cast<void*>(block);
}

void Release(void* block, size_t size)
{
  syscall(SYS_munmap, block, size);
}

std::vector<int> AllowedProcessors()
{
  cpu_set_t set;
  std::vector<int> processors;
  if (sched_getaffinity(0, sizeof set, &set) != 0)
    return processors;
  for (int processor = 0; processor < CPU_SETSIZE; ++processor)
    if (CPU_ISSET(processor, &set))
      processors.push_back(processor);
  return processors;
}

// Keeps the calling thread on processor.
void Pin(int processor)
{
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  (void)pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

} // namespace

TEST(Memory, OffersItsInfosWithTheirUnitsAndScale)
{
  AddOnUnderTest addOn("Memory");
  ASSERT_TRUE(addOn.Loaded());
  MasterTarvoInfo& info = addOn.Make();
  std::vector<std::string> expected{"Memory used", "Swap used", "Memory cache"};
  if (access("/proc/pressure/memory", R_OK) == 0)
    expected.emplace_back("Memory pressure");
  EXPECT_EQ(AddOnUnderTest::Names(info), expected);
  for (int index = 0; index < info.NumberOfInfos(); ++index) {
    SCOPED_TRACE(info.Name(index));
    EXPECT_STREQ(info.Category(index), "Memory");
    EXPECT_STREQ(info.Units(index), "%");
    EXPECT_EQ(info.TopValue(index), 100.0f);
    EXPECT_EQ(info.BottomValue(index), 0.0f);
    const float value = info.GetValue(index);
    EXPECT_TRUE(value >= 0 && value <= 100) << value;
  }
}

// 1 GiB allocated and touched raises "Memory used" by its share of the
// memory. The kernel counts pages that wait in a processor's list of
// recently freed ones (tens of MiB each) as used, and hands them out first:
// so each trial allocates on one processor, after emptying its list with an
// allocation held throughout, and frees on another. Other programs come and
// go meanwhile, on a shared machine many at once: only the trials in which
// free memory fell by the gibibyte and no more than a twentieth else count.
TEST(Memory, AGibibyteTouchedRaisesMemoryUsedByItsShare)
{
  AddOnUnderTest addOn("Memory");
  ASSERT_TRUE(addOn.Loaded());
  MasterTarvoInfo& info = addOn.Make();
  const double share = static_cast<double>(gibibyte) / MemTotalBytes() * 100;
  if (share > 50)
    GTEST_SKIP() << "a gibibyte is more than half of this machine's memory";
  const int used = AddOnUnderTest::IndexOf(info, "Memory used");
  const std::vector<int> processors = AllowedProcessors();
  ASSERT_FALSE(processors.empty());
  const int allocating = processors.front();
  const int freeing = processors.back();
  std::vector<double> rises;
  constexpr size_t quietTrials = 7;
  for (int trial = 0; trial < 100 && rises.size() < quietTrials; ++trial) {
    double rise = 0, freeFell = 0;
    std::thread([&] {
      Pin(allocating);
      void* drain = Touched(gibibyte / 8);
      const double freeBefore = MeminfoBytes("MemFree:");
      const double before = info.GetValue(used);
      void* block = Touched(gibibyte);
      rise = info.GetValue(used) - before;
      freeFell = freeBefore - MeminfoBytes("MemFree:");
      std::thread([&] {
        Pin(freeing);
        Release(block, gibibyte);
        Release(drain, gibibyte / 8);
      }).join();
    }).join();
    if (std::abs(freeFell - static_cast<double>(gibibyte)) < gibibyte / 20.0)
      rises.push_back(rise);
  }
  if (rises.size() < quietTrials)
    GTEST_SKIP() << "other programs' memory moved by more than 50 MiB in " << 100 - rises.size()
                 << " of 100 trials";
  EXPECT_NEAR(Median(rises), share, share * 0.10) << "share of a gibibyte " << share << "%";
}
