/*
 * Builds small sys/block trees in a scratch folder, loads the Disk add-on against them and checks
 * which infos it offers and what they read. Each test points the add-on at its tree with UseRoot
 * before Make, so that the new object finds the fake disks and not the host's. Readings are driven
 * by rewriting a disk's stat file between two GetValue calls.
 */
#include "AddOnUnderTest.h"

#include <filesystem>

namespace {

// A stat line of /sys/block/<disk>/stat: sectors read, sectors written and
// milliseconds busy, the rest zeros.
std::string Stat(unsigned long long sectorsRead, unsigned long long sectorsWritten,
                 unsigned long long busyMilliseconds)
{
  // Counting fields from 0, sectors read is field 2, sectors written field 6 and busy time field
  // 9. The other numbers are the same in every call, so only these three can move a reading.
  return "     100        0 " + std::to_string(sectorsRead) + "       50      200        0 "
         + std::to_string(sectorsWritten) + "      300        0 " + std::to_string(busyMilliseconds)
         + "      350        0        0        0        0        0        0\n";
}

void Block(const std::filesystem::path& root, const std::string& disk, const char* size,
           const char* rotational)
{
  WriteTree(root, "sys/block/" + disk + "/stat", Stat(0, 0, 0));
  WriteTree(root, "sys/block/" + disk + "/size", size);
  WriteTree(root, "sys/block/" + disk + "/queue/rotational", rotational);
  // Left empty: the disk sits on no other. The first test puts an entry here for dm-0 alone.
  std::filesystem::create_directories(root / "sys/block" / disk / "slaves");
}

} // namespace

TEST(Disk, WholeDisksOnlyWithReadWriteAndBusy)
{
  AddOnUnderTest addOn("Disk");
  ASSERT_TRUE(addOn.Loaded());
  TempFolder root;
  Block(root.Path(), "vdfix", "41943040\n", "1\n");
  Block(root.Path(), "nvme0n1", "1000215216\n", "0\n");
  // These three have a size and no slaves, so neither of those can be what leaves them out.
  Block(root.Path(), "loop0", "2048\n", "0\n");
  Block(root.Path(), "ram0", "8192\n", "0\n");
  Block(root.Path(), "zram0", "8192\n", "0\n");
  Block(root.Path(), "sr0", "0\n", "1\n"); // an empty drive
  Block(root.Path(), "dm-0", "41943040\n", "0\n");
  WriteTree(root.Path(), "sys/block/dm-0/slaves/vdfix", ""); // sits on vdfix
  addOn.UseRoot(root.Path());
  MasterTarvoInfo& info = addOn.Make();
  ASSERT_EQ(AddOnUnderTest::Names(info),
            (std::vector<std::string>{"nvme0n1 read", "nvme0n1 write", "nvme0n1 busy", "vdfix read",
                                      "vdfix write", "vdfix busy"}));
  const char* units[] = {"MiB/s", "MiB/s", "%"};
  // Three per disk in the order of the names: nvme0n1 has rotational 0 and a full scale of 1000,
  // vdfix has 1 and 200; busy is a percentage for both.
  const float tops[] = {1000, 1000, 100, 200, 200, 100};
  for (int index = 0; index < info.NumberOfInfos(); ++index) {
    SCOPED_TRACE(info.Name(index));
    EXPECT_STREQ(info.Category(index), "Disk");
    EXPECT_STREQ(info.Units(index), units[index % 3]);
    EXPECT_EQ(info.TopValue(index), tops[index]);
  }
}

// N MiB written read back as N MiB over the test's own time; the busy share
// as the share of that time the disk was busy.
TEST(Disk, WrittenMebibytesAndBusyTimeReadTrue)
{
  AddOnUnderTest addOn("Disk");
  ASSERT_TRUE(addOn.Loaded());
  TempFolder root;
  Block(root.Path(), "vdfix", "41943040\n", "1\n");
  WriteTree(root.Path(), "sys/block/vdfix/stat", Stat(1000, 5000, 10'000));
  addOn.UseRoot(root.Path());
  MasterTarvoInfo& info = addOn.Make();
  const int read = AddOnUnderTest::IndexOf(info, "vdfix read");
  const int write = AddOnUnderTest::IndexOf(info, "vdfix write");
  const int busy = AddOnUnderTest::IndexOf(info, "vdfix busy");

  constexpr unsigned long long mebibytes = 64;
  (void)info.GetValue(read);
  (void)info.GetValue(write);
  (void)info.GetValue(busy);
  const TestClock::time_point start = TestClock::now();
  // A sector is 512 bytes, so 2048 make one MiB: 1 MiB read, 64 MiB (131072 sectors) written and
  // 150 ms busy.
  WriteTree(root.Path(), "sys/block/vdfix/stat", Stat(1000 + 2048, 5000 + mebibytes * 2048, 10'000 + 150));
  usleep(300'000);
  // Rate times elapsed time gives the amount back however long the sleep really took: about 213
  // MiB/s over 0.3 s is 64 MiB.
  EXPECT_NEAR(info.GetValue(write) * SecondsSince(start), static_cast<double>(mebibytes), mebibytes * 0.05);
  EXPECT_NEAR(info.GetValue(read) * SecondsSince(start), 1.0, 0.05);
  // 150 ms busy in the time since the first reading.
  const double share = 150 / (SecondsSince(start) * 1000) * 100;
  // Near 50 % for a sleep of exactly 300 ms, and less when it overruns.
  EXPECT_NEAR(info.GetValue(busy), share, share * 0.1);

  // The disk goes: it keeps its infos and reads 0.
  std::filesystem::remove(root / "sys/block/vdfix/stat");
  // A second object over the same state folder; the indexes found in the first one must still fit
  // it.
  MasterTarvoInfo& later = addOn.Make();
  ASSERT_EQ(later.NumberOfInfos(), 3);
  EXPECT_STREQ(later.Name(write), "vdfix write");
  EXPECT_EQ(later.GetValue(write), 0.0f);
  EXPECT_EQ(later.GetValue(busy), 0.0f);
}
