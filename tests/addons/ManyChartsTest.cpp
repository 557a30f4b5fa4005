// What a long session does to the add-ons: the program makes an info object
// for every chart and keeps it as long as it runs; and what a hostile
// machine can hand them (FIFOs for kernel files, names with terminal
// controls in them).

#include "AddOnUnderTest.h"
#include "FinishesInTime.h"
#include "OpenDescriptors.h"

#include <filesystem>

namespace {

// A machine with one of everything the five add-ons read.
void FakeMachine(const std::filesystem::path& root)
{
  WriteTree(root, "proc/meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\n");
  WriteTree(root, "proc/pressure/memory", "some avg10=0.00 avg60=0.00 avg300=0.00 total=100\n");
  WriteTree(root, "proc/loadavg", "0.5 0.4 0.3 2/237 21541\n");
  WriteTree(root, "proc/stat", "processes 123456\n");
  WriteTree(root, "proc/sys/kernel/threads-max", "100000\n");
  WriteTree(root, "proc/sys/kernel/pid_max", "100000\n");
  std::filesystem::create_directories(root / "proc/1");
  WriteTree(root, "proc/net/dev", "Inter-| head\n face | head\n  enfix0: 1 1 0 0 0 0 0 0 2 1 0 0 0 0 0 0\n");
  WriteTree(root, "sys/class/net/enfix0/flags", "0x1003\n");
  WriteTree(root, "sys/class/net/enfix0/device/vendor", "0x8086\n");
  WriteTree(root, "sys/class/hwmon/hwmon0/name", "k10temp\n");
  WriteTree(root, "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
  WriteTree(root, "sys/block/vdfix/stat", "1 0 2 0 0 0 3 0 0 4 0\n");
  WriteTree(root, "sys/block/vdfix/size", "2048\n");
  WriteTree(root, "sys/block/vdfix/queue/rotational", "0\n");
  std::filesystem::create_directories(root / "sys/block/vdfix/slaves");
}

const char* const addOns[] = {"Memory", "Threads", "Temperature", "Network", "Disk"};

} // namespace

// A 30-minute session once took the program from 16 to 491 descriptors, at
// whose limit new charts read 0: two hundred charts now cost none.
TEST(ManyCharts, TwoHundredChartsKeepNoMoreFilesOpenThanOne)
{
  TempFolder root;
  FakeMachine(root.Path());
  for (const char* name : addOns) {
    SCOPED_TRACE(name);
    AddOnUnderTest addOn(name);
    ASSERT_TRUE(addOn.Loaded());
    addOn.UseRoot(root.Path());
    MasterTarvoInfo& first = addOn.Make();
    ASSERT_GT(first.NumberOfInfos(), 0);
    const float reading = first.GetValue(0);
    const long descriptors = OpenDescriptors();
    for (int chart = 0; chart < 200; ++chart)
      (void)addOn.Make();
    EXPECT_EQ(OpenDescriptors(), descriptors);
    MasterTarvoInfo& last = addOn.Make();
    EXPECT_EQ(last.NumberOfInfos(), first.NumberOfInfos());
    EXPECT_EQ(last.GetValue(0), reading) << "the newest chart reads what the first one does";
  }
}

// A FIFO in place of a kernel file would hold the add-on's constructor, and
// with it the program's start, for good: it is taken for a missing file,
// and said once.
TEST(ManyCharts, AFifoForAKernelFileHoldsNothingUp)
{
  TempFolder root;
  FakeMachine(root.Path());
  for (const char* file : {"proc/meminfo", "proc/stat", "proc/net/dev", "sys/class/hwmon/hwmon0/temp1_input",
                           "sys/block/vdfix/stat", "sys/block/vdfix/size", "sys/class/hwmon/hwmon0/name"}) {
    std::filesystem::remove(root / file);
    ASSERT_EQ(mkfifo((root / file).c_str(), 0600), 0);
  }
  for (const char* name : addOns) {
    SCOPED_TRACE(name);
    AddOnUnderTest addOn(name);
    ASSERT_TRUE(addOn.Loaded());
    addOn.UseRoot(root.Path());
    EXPECT_TRUE(FinishesWithin(10, [&] {
      MasterTarvoInfo& info = addOn.Make();
      for (int index = 0; index < info.NumberOfInfos(); ++index)
        (void)info.GetValue(index);
      return true;
    }));
  }
  AddOnUnderTest memory("Memory");
  memory.UseRoot(root.Path());
  testing::internal::CaptureStderr();
  EXPECT_EQ(memory.Make().GetValue(0), 0.0f);
  (void)memory.Make();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Vantler: add-on Memory: cannot read " + root / "proc/meminfo" +
              ": not a regular file\n");
}

// The names of devices, labels and interfaces reach menus, titles and the
// trace on stdout: they come without control bytes, and the device behind
// each still reads under its clean name.
TEST(ManyCharts, NamesFromTheMachineComeCleanAndStillRead)
{
  TempFolder root;
  FakeMachine(root.Path());
  const std::string escape = "\x1b]0;owned\x07";
  WriteTree(root.Path(), "sys/class/hwmon/hwmon0/temp1_label", "Tdie" + escape + "\n");
  WriteTree(root.Path(), "proc/net/dev",
            "Inter-| head\n face | head\n  en" + escape + "fix0: 1 1 0 0 0 0 0 0 2 1 0 0 0 0 0 0\n");
  std::filesystem::rename(root / "sys/class/net/enfix0", root / ("sys/class/net/en" + escape + "fix0"));
  std::filesystem::rename(root / "sys/block/vdfix", root / ("sys/block/vd" + escape + "fix"));
  struct Case {
    const char* addOn;
    const char* name;
    float reading;        // what the first reading gives
    std::string counters; // a file of counters, found by the device's own name
    std::string grown;    // that file after the counters grew
  };
  const Case cases[] = {
    {"Temperature", "k10temp Tdie]0;owned", 60, {}, {}},
    {"Network", "en]0;ownedfix0 receive", 0, "proc/net/dev",
     "Inter-| head\n face | head\n  en" + escape + "fix0: 1250001 1 0 0 0 0 0 0 2 1 0 0 0 0 0 0\n"},
    {"Disk", "vd]0;ownedfix read", 0, "sys/block/vd" + escape + "fix/stat", "1 0 2050 0 0 0 3 0 0 4 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addOn);
    AddOnUnderTest addOn(c.addOn);
    ASSERT_TRUE(addOn.Loaded());
    addOn.UseRoot(root.Path());
    MasterTarvoInfo& info = addOn.Make();
    ASSERT_EQ(info.NumberOfInfos() > 0 ? std::string(info.Name(0)) : "", c.name);
    EXPECT_EQ(info.GetValue(0), c.reading);
    if (c.counters.empty())
      continue;
    WriteTree(root.Path(), c.counters, c.grown);
    usleep(100'000);
    EXPECT_GT(info.GetValue(0), 0.0f);
  }
}
