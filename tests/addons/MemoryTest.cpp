#include "AddOnUnderTest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/mman.h>

namespace {

constexpr size_t gibibyte = size_t{1} << 30;

double MemTotalBytes()
{
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kibibytes = 0;
  while (meminfo >> key >> kibibytes) {
    if (key == "MemTotal:")
      return kibibytes * 1024;
    meminfo.ignore(64, '\n');
  }
  return 0;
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
// memory. Other programs come and go meanwhile: each trial takes the
// reading with the gibibyte held against the mean of the readings just
// before and just after, and the median of the trials counts.
TEST(Memory, AGibibyteTouchedRaisesMemoryUsedByItsShare)
{
  AddOnUnderTest addOn("Memory");
  ASSERT_TRUE(addOn.Loaded());
  MasterTarvoInfo& info = addOn.Make();
  const double share = static_cast<double>(gibibyte) / MemTotalBytes() * 100;
  if (share > 50)
    GTEST_SKIP() << "a gibibyte is more than half of this machine's memory";
  const int used = AddOnUnderTest::IndexOf(info, "Memory used");
  std::vector<double> rises;
  for (int trial = 0; trial < 5; ++trial) {
    const double before = info.GetValue(used);
    void* block = mmap(nullptr, gibibyte, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    for (size_t at = 0; at < gibibyte; at += 4096)
      static_cast<volatile char*>(block)[at] = 1;
    const double held = info.GetValue(used);
    munmap(block, gibibyte);
    const double after = info.GetValue(used);
    rises.push_back(held - (before + after) / 2);
  }
  EXPECT_NEAR(Median(rises), share, share * 0.10) << "share of a gibibyte " << share << "%";
}
