/*
 * Tests MasterTarvoInfo through FixedInfo, a small subclass that points the inherited count and
 * array at one static table shared by the tests. Accessors are compared with that table field by
 * field, and InBounds runs with its printed output captured. An accessor given a bad index ends
 * the process, so those calls run in child processes. The last test pins the record's field types
 * and order, mostly at compile time.
 */
#include <MasterTarvoInfo.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>

#include <unistd.h>

namespace {

// These are writable arrays because the record's string fields are char*, to which a string
// literal does not convert. Each also has an address of its own for the pointer comparisons.
char cpuName[] = "Load";
char cpuCategory[] = "Processor";
char cpuUnits[] = "%";
char memoryName[] = "Free";
char memoryCategory[] = "Memory";
char memoryUnits[] = "MiB";

// The first row sets both flags alike; the second sets them apart, which exposes an accessor that
// reads the wrong one.
InfoRecord records[] = {
  {cpuName, cpuCategory, cpuUnits, true, true, 100.0f, 0.0f, 0.2f},
  {memoryName, memoryCategory, memoryUnits, false, true, 0.0f, -1.5f, 2.0f},
};

// The count may be smaller than the table, even 0, to put an index out of bounds; more than 2
// would let accessors read past the end of records.
class FixedInfo : public MasterTarvoInfo {
public:
  // The flag is borrowed, not owned, and must outlive the object, whose destructor writes to it.
  // Null means nobody is watching.
  FixedInfo(int count, bool* destroyed = nullptr) : destroyed(destroyed)
  {
    infoCount = count;
    infos = records;
  }
  ~FixedInfo() override
  {
    if (destroyed != nullptr)
      *destroyed = true;
  }
  // The result depends on the index, giving 1 for 0 and 11 for 1, so a lost argument would show.
  float GetValue(int index) override { return 10.0f * index + 1.0f; }

private:
  bool* destroyed;
};

const char* const outOfBounds = "Error in MasterTarvoInfo: Out of bounds access\n";

} // namespace

TEST(MasterTarvoInfo, AccessorsReturnTheFieldsOfTheirRecord)
{
  FixedInfo info(2);
  ASSERT_EQ(info.NumberOfInfos(), 2);
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const InfoRecord& record = records[index];
    // The stored pointers themselves, read in place: never copies.
    EXPECT_EQ(info.Name(index), record.name);
    EXPECT_EQ(info.Name(index), info.Name(index));
    EXPECT_EQ(info.Category(index), record.category);
    EXPECT_EQ(info.Units(index), record.units);
    EXPECT_EQ(info.HasTopValue(index), record.hasTop);
    EXPECT_EQ(info.HasBottomValue(index), record.hasBottom);
    EXPECT_EQ(info.TopValue(index), record.top);
    EXPECT_EQ(info.BottomValue(index), record.bottom);
    EXPECT_EQ(info.DefaultInterVal(index), record.defaultInterval);
  }
}

TEST(MasterTarvoInfo, GetValueAndDeletionDispatchToTheAddOnsClass)
{
  bool destroyed = false;
  // Held by a base pointer so that both the call and the delete must dispatch virtually; the flag
  // turns true only if the derived destructor runs.
  MasterTarvoInfo* info = new FixedInfo(2, &destroyed);
  EXPECT_EQ(info->GetValue(1), 11.0f);
  delete info;
  EXPECT_TRUE(destroyed);
}

TEST(MasterTarvoInfo, InBoundsWarnsAndGoesOnForAnIndexOutOfRange)
{
  struct Case {
    int count;
    int index;
    bool inBounds;
  };
  // With two records the limits are tried from both sides: 0 and 1 pass, -1 and 2 fail. With none,
  // even index 0 is out.
  const Case cases[] = {
    {2, 0, true}, {2, 1, true}, {2, -1, false}, {2, 2, false},
    {2, INT_MIN, false}, {2, INT_MAX, false}, {0, 0, false}, {0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + ", index " + std::to_string(c.index));
    FixedInfo info(c.count);
    // Capture surrounds just the one call, so an index in range must print nothing and a bad one
    // exactly the error line.
    testing::internal::CaptureStdout();
    const bool inBounds = info.InBounds(c.index);
    const std::string written = testing::internal::GetCapturedStdout();
    EXPECT_EQ(inBounds, c.inBounds);
    EXPECT_EQ(written, c.inBounds ? "" : outOfBounds);
  }
}

TEST(MasterTarvoInfoDeathTest, AnIndexOutOfRangeEndsTheProcessWithStatus1)
{
  using Accessor = std::function<void(const MasterTarvoInfo&, int)>;
  // Wrapping each accessor in a lambda that discards its result lets one table hold accessors of
  // different return types.
  const std::pair<const char*, Accessor> accessors[] = {
    {"Name", [](const MasterTarvoInfo& info, int index) { (void)info.Name(index); }},
    {"Category", [](const MasterTarvoInfo& info, int index) { (void)info.Category(index); }},
    {"Units", [](const MasterTarvoInfo& info, int index) { (void)info.Units(index); }},
    {"HasTopValue", [](const MasterTarvoInfo& info, int index) { (void)info.HasTopValue(index); }},
    {"HasBottomValue",
     [](const MasterTarvoInfo& info, int index) { (void)info.HasBottomValue(index); }},
    {"TopValue", [](const MasterTarvoInfo& info, int index) { (void)info.TopValue(index); }},
    {"BottomValue", [](const MasterTarvoInfo& info, int index) { (void)info.BottomValue(index); }},
    {"DefaultInterVal",
     [](const MasterTarvoInfo& info, int index) { (void)info.DefaultInterVal(index); }},
  };
  const std::pair<int, int> countsAndIndexes[] = {{2, -1}, {2, 2}, {0, 0}};
  // Eight accessors with three pairs make 24 child processes. Should an accessor return, the child
  // prints "went on" and leaves with status 0, failing both the status and the pattern, whose end
  // anchor allows nothing after the error line. The explicit flush before _Exit is needed because
  // _Exit need not write out buffered text.
  for (const auto& [name, accessor] : accessors) {
    for (const auto& [count, index] : countsAndIndexes) {
      SCOPED_TRACE(std::string(name) + "(" + std::to_string(index) + ") of "
                   + std::to_string(count));
      const FixedInfo info(count);
      // Standard output goes to standard error, where the death test reads
      // it; the line written just before must not be lost.
      EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(STDERR_FILENO, STDOUT_FILENO);
          std::fputs("before\n", stdout);
          accessor(info, index);
          std::fputs("went on\n", stdout);
          std::fflush(stdout);
          std::_Exit(0);
        },
        testing::ExitedWithCode(1), "^before\nError in MasterTarvoInfo: Out of bounds access\n$");
    }
  }
}

TEST(MasterTarvoInfo, RecordLayoutIsTheOneBothSidesBuildFrom)
{
  static_assert(std::is_same_v<decltype(InfoRecord::name), char*>);
  static_assert(std::is_same_v<decltype(InfoRecord::category), char*>);
  static_assert(std::is_same_v<decltype(InfoRecord::units), char*>);
  static_assert(std::is_same_v<decltype(InfoRecord::hasTop), bool>);
  static_assert(std::is_same_v<decltype(InfoRecord::hasBottom), bool>);
  static_assert(std::is_same_v<decltype(InfoRecord::top), float>);
  static_assert(std::is_same_v<decltype(InfoRecord::bottom), float>);
  static_assert(std::is_same_v<decltype(InfoRecord::defaultInterval), float>);
  // Only the order is checked, not exact offsets, so padding and pointer size may differ between
  // platforms.
  const size_t offsets[] = {
    offsetof(InfoRecord, name),    offsetof(InfoRecord, category),
    offsetof(InfoRecord, units),   offsetof(InfoRecord, hasTop),
    offsetof(InfoRecord, hasBottom), offsetof(InfoRecord, top),
    offsetof(InfoRecord, bottom),  offsetof(InfoRecord, defaultInterval),
  };
  // Starts at 1 because each offset is compared with the one before; the message numbers the later
  // field of the pair, counting from 0.
  for (size_t i = 1; i < std::size(offsets); ++i)
    EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i << " out of order";
  static_assert(std::is_same_v<InfoClassFactory, MasterTarvoInfo* (*)()>);
  EXPECT_STREQ(InfoClassFactoryName, "GetInfoClass");
}
