/*
 * Builds small sysfs trees in temporary folders, points the Temperature add-on at them and checks
 * which infos it offers, in what order, and with what tops and readings. The first test walks a
 * table whose rows hold a tree and the infos expected from it, with an add-on and a folder for
 * each row. The second changes one tree between two objects made by the same add-on, so it depends
 * on what the add-on remembers from the first object. In both, UseRoot comes before the first
 * Make.
 */
#include "AddOnUnderTest.h"

#include <filesystem>
#include <utility>

namespace {

namespace fs = std::filesystem;

// A file of a fake machine: relative path and text.
using TreeFile = std::pair<const char*, const char*>;

// Top and value are in degrees, while the files hold thousandths of a degree: "38850" is expected
// as 38.85.
struct Expected {
  const char* name;
  float top;
  float value;
};

struct Case {
  const char* what;
  std::vector<TreeFile> files;
  std::vector<std::pair<const char*, const char*>> links; // link, target, both below root
  // In index order; an empty list means that the machine must offer no infos.
  std::vector<Expected> expected;
};

// In the third row the folders hwmon2, hwmon3 and hwmon0 come out as acpitz, coretemp and nvme,
// and temp2 precedes temp10. Core 0's critical limit of 0 is passed over and it has no highest, so
// its top is 100. In the row of thermal zones, zone 0 is left out because a monitor is also called
// acpitz; zone 9 precedes zone 10 and takes its hot point, 95, as top, while zone 10 takes its
// critical 105 and not its passive 90.
const Case cases[] = {
  {"a machine without sensors", {{"sys/class/hwmon/.keep", ""}}, {}, {}},
  {"no hwmon or thermal folder at all", {{"proc/.keep", ""}}, {}, {}},
  {"monitors by name, not by their numbers; inputs by number; labels, critical, highest and 100",
   {{"sys/class/hwmon/hwmon0/name", "nvme\n"},
    {"sys/class/hwmon/hwmon0/temp1_input", "38850\n"},
    {"sys/class/hwmon/hwmon0/temp1_label", "Composite\n"},
    {"sys/class/hwmon/hwmon0/temp1_max", "81850\n"},
    {"sys/class/hwmon/hwmon3/name", "coretemp\n"},
    {"sys/class/hwmon/hwmon3/temp1_input", "45000\n"},
    {"sys/class/hwmon/hwmon3/temp1_label", "Package id 0\n"},
    {"sys/class/hwmon/hwmon3/temp1_crit", "100000\n"},
    {"sys/class/hwmon/hwmon3/temp1_max", "80000\n"},
    {"sys/class/hwmon/hwmon3/temp10_input", "41000\n"},
    {"sys/class/hwmon/hwmon3/temp10_label", "Core 8\n"},
    {"sys/class/hwmon/hwmon3/temp2_input", "-2500\n"},
    {"sys/class/hwmon/hwmon3/temp2_label", "Core 0\n"},
    {"sys/class/hwmon/hwmon3/temp2_crit", "0\n"}, // no limit: the next one counts
    {"sys/class/hwmon/hwmon3/temp2_alarm", "0\n"},
    {"sys/class/hwmon/hwmon2/name", "acpitz\n"},
    {"sys/class/hwmon/hwmon2/temp1_input", "27800\n"}},
   {},
   {{"acpitz temp1", 100, 27.8f},
    {"coretemp Package id 0", 100, 45},
    {"coretemp Core 0", 100, -2.5f},
    {"coretemp Core 8", 100, 41},
    {"nvme Composite", 81.85f, 38.85f}}},
  {"two devices of one name, told apart by the device they sit on",
   {{"sys/devices/pci/0000:02/name", ""},
    {"sys/devices/pci/0000:01/name", ""},
    {"sys/class/hwmon/hwmon0/name", "nvme\n"},
    {"sys/class/hwmon/hwmon0/temp1_input", "50000\n"},
    {"sys/class/hwmon/hwmon0/temp1_label", "Composite\n"},
    {"sys/class/hwmon/hwmon1/name", "nvme\n"},
    {"sys/class/hwmon/hwmon1/temp1_input", "30000\n"},
    {"sys/class/hwmon/hwmon1/temp1_label", "Composite\n"}},
   {{"sys/class/hwmon/hwmon0/device", "sys/devices/pci/0000:02"},
    {"sys/class/hwmon/hwmon1/device", "sys/devices/pci/0000:01"}},
   {{"nvme Composite", 100, 30}, {"nvme Composite 2", 100, 50}}},
  {"thermal zones where no monitor covers them, after the monitors",
   {{"sys/class/hwmon/hwmon0/name", "acpitz\n"},
    {"sys/class/hwmon/hwmon0/temp1_input", "27800\n"},
    {"sys/class/thermal/thermal_zone0/type", "acpitz\n"},
    {"sys/class/thermal/thermal_zone0/temp", "27800\n"},
    {"sys/class/thermal/thermal_zone10/type", "x86_pkg_temp\n"},
    {"sys/class/thermal/thermal_zone10/temp", "52000\n"},
    {"sys/class/thermal/thermal_zone10/trip_point_0_type", "passive\n"},
    {"sys/class/thermal/thermal_zone10/trip_point_0_temp", "90000\n"},
    {"sys/class/thermal/thermal_zone10/trip_point_1_type", "critical\n"},
    {"sys/class/thermal/thermal_zone10/trip_point_1_temp", "105000\n"},
    {"sys/class/thermal/thermal_zone9/type", "x86_pkg_temp\n"},
    {"sys/class/thermal/thermal_zone9/temp", "51000\n"},
    {"sys/class/thermal/thermal_zone9/trip_point_0_type", "hot\n"},
    {"sys/class/thermal/thermal_zone9/trip_point_0_temp", "95000\n"},
    {"sys/class/thermal/cooling_device0/type", "Processor\n"}},
   {},
   {{"acpitz temp1", 100, 27.8f}, {"x86_pkg_temp", 95, 51}, {"x86_pkg_temp 2", 105, 52}}},
  {"a zone whose monitor sits on it, under another name",
   {{"sys/devices/virtual/thermal/thermal_zone0/type", "pch_cannonlake\n"},
    {"sys/devices/virtual/thermal/thermal_zone0/temp", "40000\n"},
    {"sys/class/hwmon/hwmon1/name", "pch_zone\n"},
    {"sys/class/hwmon/hwmon1/temp1_input", "40000\n"}},
   {{"sys/class/thermal/thermal_zone0", "sys/devices/virtual/thermal/thermal_zone0"},
    {"sys/class/hwmon/hwmon1/device", "sys/devices/virtual/thermal/thermal_zone0"}},
   {{"pch_zone temp1", 100, 40}}},
};

} // namespace

TEST(Temperature, FakeMachinesGiveTheirSensorsInOrderWithTheirTops)
{
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each row: an add-on keeps the sensors it has listed, as the next test shows, and one
    // row's names would run into the next.
    AddOnUnderTest addOn("Temperature");
    ASSERT_TRUE(addOn.Loaded());
    TempFolder root;
    // The files with empty text matter only for the folders they bring into being, such as the
    // devices that links point to.
    for (const auto& [path, text] : c.files)
      WriteTree(root.Path(), path, text);
    for (const auto& [link, target] : c.links) {
      // No file creates sys/class/thermal in the last row, since its zone is written below
      // sys/devices, so the link's parent has to be made first.
      fs::create_directories(fs::path(root / link).parent_path());
      // The target is joined to the root, not written relative to the link's folder.
      fs::create_directory_symlink(root / target, root / link);
    }
    addOn.UseRoot(root.Path());
    MasterTarvoInfo& info = addOn.Make();
    std::vector<std::string> names;
    for (const Expected& expected : c.expected)
      names.emplace_back(expected.name);
    // A mismatch ends the whole test here, before a longer list could index past the end of
    // c.expected.
    ASSERT_EQ(AddOnUnderTest::Names(info), names);
    for (int index = 0; index < info.NumberOfInfos(); ++index) {
      SCOPED_TRACE(info.Name(index));
      EXPECT_STREQ(info.Category(index), "Temperature");
      EXPECT_STREQ(info.Units(index), "°C");
      EXPECT_FLOAT_EQ(info.TopValue(index), c.expected[index].top);
      EXPECT_FLOAT_EQ(info.GetValue(index), c.expected[index].value);
    }
  }
}

TEST(Temperature, ASensorThatGoesKeepsItsPlaceAndReadsZero)
{
  AddOnUnderTest addOn("Temperature");
  ASSERT_TRUE(addOn.Loaded());
  TempFolder root;
  WriteTree(root.Path(), "sys/class/hwmon/hwmon0/name", "k10temp\n");
  WriteTree(root.Path(), "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
  WriteTree(root.Path(), "sys/class/hwmon/hwmon1/name", "amdgpu\n");
  WriteTree(root.Path(), "sys/class/hwmon/hwmon1/temp1_input", "55000\n");
  WriteTree(root.Path(), "sys/class/hwmon/hwmon1/temp1_label", "edge\n");
  addOn.UseRoot(root.Path());
  MasterTarvoInfo& scanned = addOn.Make();
  ASSERT_EQ(AddOnUnderTest::Names(scanned),
            (std::vector<std::string>{"amdgpu edge", "k10temp temp1"}));

  // The graphics card goes and a drive comes: the list only grows.
  fs::remove_all(root / "sys/class/hwmon/hwmon1");
  // The drive takes over the card's folder and input file name, so a reading by path alone would
  // give the card the drive's 35 degrees.
  WriteTree(root.Path(), "sys/class/hwmon/hwmon1/name", "drivetemp\n");
  WriteTree(root.Path(), "sys/class/hwmon/hwmon1/temp1_input", "35000\n");
  MasterTarvoInfo& charted = addOn.Make();
  // By name drivetemp would sort before k10temp; it goes last so that indexes already handed out
  // keep their sensors.
  ASSERT_EQ(AddOnUnderTest::Names(charted),
            (std::vector<std::string>{"amdgpu edge", "k10temp temp1", "drivetemp temp1"}));
  EXPECT_EQ(charted.GetValue(0), 0.0f);
  EXPECT_EQ(charted.GetValue(1), 60.0f);
  EXPECT_EQ(charted.GetValue(2), 35.0f);
}
