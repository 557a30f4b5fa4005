#include "AddOnUnderTest.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

// /proc/net/dev with the given lines below its two heading lines.
std::string NetDev(const std::vector<std::string>& lines)
{
  std::string text =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n";
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// An interface's line: received and transmitted bytes, the rest zeros.
std::string Line(const std::string& name, unsigned long long received, unsigned long long transmitted)
{
  return name + ": " + std::to_string(received) + " 1 0 0 0 0 0 0 " + std::to_string(transmitted)
         + " 1 0 0 0 0 0 0";
}

// The fake machine's sysfs folder of an interface: a device behind it or not,
// its flags and its speed.
void SysInterface(const std::filesystem::path& root, const std::string& name, bool device,
                  const char* flags, const char* speed)
{
  const std::string folder = "sys/class/net/" + name + "/";
  WriteTree(root, folder + "flags", flags);
  if (device)
    WriteTree(root, folder + "device/vendor", "0x8086\n");
  if (speed != nullptr)
    WriteTree(root, folder + "speed", speed);
}

// Enters a network namespace of its own, with only its loopback, up: as
// `unshare -rn` would. False, and why, where namespaces are not allowed.
bool EnterPrivateNetwork(std::string& why)
{
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  int flags = CLONE_NEWNET;
  if (uid != 0)
    flags |= CLONE_NEWUSER;
  if (unshare(flags) != 0) {
    why = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  if (uid != 0) {
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
  }
  const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  const bool up = control >= 0 && ioctl(control, SIOCGIFFLAGS, &request) == 0
                  && (request.ifr_flags |= IFF_UP, ioctl(control, SIOCSIFFLAGS, &request) == 0);
  if (!up)
    why = std::string("cannot bring lo up: ") + std::strerror(errno);
  if (control >= 0)
    close(control);
  return up;
}

} // namespace

TEST(Network, PhysicalFirstThenVirtualOnesThatAreUpThenTheLoopback)
{
  AddOnUnderTest addOn("Network");
  ASSERT_TRUE(addOn.Loaded());
  TempFolder root;
  // Names no machine has, so that the fake sysfs tells what they are.
  WriteTree(root.Path(), "proc/net/dev",
            NetDev({Line("vfixup0", 1, 2), Line("lo", 3, 4), Line("enfix1", 5, 6),
                    Line("vfixdown0", 7, 8), Line("enfix0", 9, 10), Line("vfixup1", 11, 12)}));
  SysInterface(root.Path(), "enfix0", true, "0x1003\n", "2500\n");
  SysInterface(root.Path(), "enfix1", true, "0x1002\n", "-1\n"); // down, speed unknown
  SysInterface(root.Path(), "vfixup0", false, "0x1003\n", "10000\n");
  SysInterface(root.Path(), "vfixup1", false, "0x11\n", nullptr);
  SysInterface(root.Path(), "vfixdown0", false, "0x1002\n", nullptr);
  addOn.UseRoot(root.Path());
  MasterTarvoInfo& info = addOn.Make();
  const std::vector<std::string> names{"enfix0 receive", "enfix0 transmit", "enfix1 receive",
                                       "enfix1 transmit", "vfixup0 receive", "vfixup0 transmit",
                                       "vfixup1 receive", "vfixup1 transmit", "lo receive",
                                       "lo transmit"};
  ASSERT_EQ(AddOnUnderTest::Names(info), names);
  // The link's speed, else 1000; above four digits, 9999.
  const float tops[] = {2500, 2500, 1000, 1000, 9999, 9999, 1000, 1000, 1000, 1000};
  for (int index = 0; index < info.NumberOfInfos(); ++index) {
    SCOPED_TRACE(info.Name(index));
    EXPECT_STREQ(info.Category(index), "Network");
    EXPECT_STREQ(info.Units(index), "Mbit/s");
    EXPECT_EQ(info.TopValue(index), tops[index]);
  }
}

// The program lists the infos of one object and charts those of another,
// made later: an interface that went in between keeps its name and index,
// reads 0, and ends nothing. A counter that steps back reads 0 once.
TEST(Network, AnInterfaceGoneBetweenScanAndChartKeepsItsNameAndReadsZero)
{
  AddOnUnderTest addOn("Network");
  ASSERT_TRUE(addOn.Loaded());
  TempFolder root;
  WriteTree(root.Path(), "proc/net/dev", NetDev({Line("enfix0", 1000, 0), Line("enfix1", 5000, 0)}));
  SysInterface(root.Path(), "enfix0", true, "0x1003\n", nullptr);
  SysInterface(root.Path(), "enfix1", true, "0x1003\n", nullptr);
  addOn.UseRoot(root.Path());
  MasterTarvoInfo& scanned = addOn.Make();
  ASSERT_EQ(scanned.NumberOfInfos(), 4);
  const int charted = AddOnUnderTest::IndexOf(scanned, "enfix1 receive");

  WriteTree(root.Path(), "proc/net/dev", NetDev({Line("enfix1", 5000, 0)}));
  std::filesystem::remove_all(root / "sys/class/net/enfix0");
  MasterTarvoInfo& chart = addOn.Make();
  ASSERT_EQ(chart.NumberOfInfos(), 4);
  EXPECT_STREQ(chart.Name(0), "enfix0 receive");
  EXPECT_STREQ(chart.Name(charted), "enfix1 receive");
  EXPECT_EQ(chart.TopValue(0), 1000.0f);
  EXPECT_EQ(chart.GetValue(0), 0.0f);
  EXPECT_EQ(chart.GetValue(1), 0.0f);

  const TestClock::time_point start = TestClock::now();
  (void)chart.GetValue(charted);
  WriteTree(root.Path(), "proc/net/dev", NetDev({Line("enfix1", 5000 + 1'250'000, 0)}));
  usleep(200'000);
  const double megabits = chart.GetValue(charted) * SecondsSince(start);
  EXPECT_NEAR(megabits, 10.0, 0.5) << "1.25 MB are 10 Mbit";
  // The counter stepped back (the driver was reloaded): that interval reads 0.
  WriteTree(root.Path(), "proc/net/dev", NetDev({Line("enfix1", 100, 0)}));
  usleep(20'000);
  EXPECT_EQ(chart.GetValue(charted), 0.0f);
  WriteTree(root.Path(), "proc/net/dev", NetDev({Line("enfix1", 100 + 125'000, 0)}));
  usleep(20'000);
  EXPECT_GT(chart.GetValue(charted), 0.0f) << "measured again from the reset";
}

// A container host gains interfaces while a chart runs: the table outgrows
// the buffer kept since the chart began, and the charted interface, listed
// late, still reads.
TEST(Network, AChartReadsOnWhenTheTableOutgrowsItsBuffer)
{
  AddOnUnderTest addOn("Network");
  ASSERT_TRUE(addOn.Loaded());
  TempFolder root;
  WriteTree(root.Path(), "proc/net/dev", NetDev({Line("enfix0", 1000, 0)}));
  SysInterface(root.Path(), "enfix0", true, "0x1003\n", nullptr);
  addOn.UseRoot(root.Path());
  MasterTarvoInfo& chart = addOn.Make();
  ASSERT_EQ(chart.NumberOfInfos(), 2);
  const auto grown = [](unsigned long long bytes) {
    std::vector<std::string> lines;
    for (int veth = 0; veth < 2000; ++veth)
      lines.push_back(Line("veth" + std::to_string(veth), 123456789, 987654321));
    lines.push_back(Line("enfix0", bytes, 0));
    return NetDev(lines);
  };
  ASSERT_GT(grown(0).size(), 64u * 1024) << "larger than any first buffer";
  (void)chart.GetValue(0);
  WriteTree(root.Path(), "proc/net/dev", grown(1000));
  // The rate's interval lies between the two readings' starts and ends,
  // however long the growing reading takes on a loaded machine.
  const TestClock::time_point beforeFirst = TestClock::now();
  EXPECT_EQ(chart.GetValue(0), 0.0f);
  const TestClock::time_point afterFirst = TestClock::now();
  WriteTree(root.Path(), "proc/net/dev", grown(1000 + 1'250'000));
  usleep(200'000);
  const double shortest = SecondsSince(afterFirst);
  const double megabitsPerSecond = chart.GetValue(0);
  const double longest = SecondsSince(beforeFirst);
  // 1.25 MB are 10 Mbit.
  EXPECT_LE(megabitsPerSecond * shortest, 10.0 * 1.001);
  EXPECT_GE(megabitsPerSecond * longest, 10.0 * 0.999);
}

// K datagrams of P bytes over the loopback of a network of the test's own:
// K (P + 28) bytes each way (the UDP and IPv4 headers; the loopback counts
// no link header), read over the test's own time.
TEST(Network, DatagramsOverTheLoopbackReadAsTheirBytes)
{
  std::string why;
  if (!EnterPrivateNetwork(why))
    GTEST_SKIP() << "no network namespace of our own here (" << why << ")";
  AddOnUnderTest addOn("Network");
  ASSERT_TRUE(addOn.Loaded());
  MasterTarvoInfo& info = addOn.Make();
  ASSERT_EQ(AddOnUnderTest::Names(info), (std::vector<std::string>{"lo receive", "lo transmit"}));

  const int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(receiver, 0);
  ASSERT_GE(sender, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length), 0);

  constexpr int datagrams = 2000;
  constexpr size_t payload = 1000;
  const std::vector<char> bytes(payload, 'x');
  (void)info.GetValue(0);
  (void)info.GetValue(1);
  const TestClock::time_point start = TestClock::now();
  for (int i = 0; i < datagrams; ++i) {
    ASSERT_EQ(sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
                     sizeof address),
              static_cast<ssize_t>(payload));
    // The receiver's queue is emptied as it goes, so that nothing answers
    // with an error of its own.
    char drain[payload];
    while (recv(receiver, drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
  }
  usleep(200'000);
  const double received = info.GetValue(0) * SecondsSince(start);
  const double transmitted = info.GetValue(1) * SecondsSince(start);
  const double expected = datagrams * (payload + 28) * 8 / 1e6; // Mbit
  EXPECT_NEAR(received, expected, expected * 0.05);
  EXPECT_NEAR(transmitted, expected, expected * 0.05);
  close(sender);
  close(receiver);
}
