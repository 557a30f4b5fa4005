// The fleet add-on, as the program loads it, against Debian's Prometheus
// and node exporters on loopback, scraping every second: two exporters
// over this machine and one over a fake machine of four processors, one
// of them busy, all three giving this machine's host name; then a server
// guarded with TLS and a password, asked for the machines a selector
// matches.

#include <AddOnTesting.h>
#include <FleetPoller.h>
#include <MasterTarvoInfo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <sys/utsname.h>
#include <unistd.h>

#include "FakeMachine.h"
#include "FleetTesting.h"
#include "LoadedFleet.h"
#include "LocalPrometheus.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One processor's worth of work while it lives, wherever the system runs it.
class Spinner {
public:
  Spinner() : thread([this] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    })
  {
  }
  ~Spinner()
  {
    stop = true;
    thread.join();
  }

private:
  std::atomic<bool> stop = false;
  std::thread thread;
};

} // namespace

TEST(FleetWithPrometheus, ReadsWhatPrometheusSaysAndCountsAStoppedMachineDown)
{
  if (const std::string missing = LocalPrometheus::Missing(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed (Debian packages prometheus and "
                 << "prometheus-node-exporter; ./dev setup installs them)";
  LocalPrometheus local;
  FakeMachine fake(local.Folder() + "/fake", 4, 1);
  const int fakePort = local.StartExporter(fake.Procfs(), fake.Sysfs());
  const int realPort = local.StartExporter();
  const int otherPort = local.StartExporter();
  ASSERT_TRUE(fakePort != 0 && realPort != 0 && otherPort != 0) << "an exporter did not start";
  // And a target of another kind, which is no machine, down for good.
  ASSERT_TRUE(local.StartServer({{"fake", fakePort},
                                 {"real", realPort},
                                 {"other", otherPort},
                                 {"not a machine", 9, "blackbox"}},
                                "1s"))
    << "Prometheus did not start";
  // Prometheus takes its targets a few seconds after it starts; the rate
  // needs two scrapes.
  const std::string cpuQuery = FleetPoller::CpuQuery(1000, "");
  ASSERT_TRUE(local.WaitForSamples(cpuQuery, 3, 60s)) << "no processor readings from Prometheus";

  LoadedFleet addOn(FLEET_ADDON);
  ASSERT_NE(addOn.factory, nullptr);
  addOn.Settings("url = " + local.Url() + "\n");
  std::unique_ptr<MasterTarvoInfo> info(addOn.factory());
  KeepTexts(*info);

  // The fleet, then three machines, in the order of their instances; the
  // target of another job is left out. Their host names are the same, so
  // their instances tell them apart.
  ASSERT_EQ(info->NumberOfInfos(), 11);
  utsname host;
  ASSERT_EQ(uname(&host), 0);
  const std::string machines[] = {"fake", "other", "real"};
  for (int k = 0; k < 3; ++k) {
    const std::string name = std::string(host.nodename) + " (" + machines[k] + ")";
    EXPECT_EQ(info->Name(5 + 2 * k), name + " CPU usage");
    EXPECT_EQ(info->Name(6 + 2 * k), name + " memory used");
  }
  EXPECT_EQ(info->TopValue(4), 3.0f);

  // The fake machine: one processor of four busy, three quarters of its
  // memory in use, both as Prometheus says.
  (void)info->GetValue(0);
  EXPECT_TRUE(Within(20s, [&] { return std::abs(info->GetValue(5) - fake.CpuUsed()) <= 2; }))
    << info->GetValue(5);
  EXPECT_NEAR(info->GetValue(6), FakeMachine::memoryUsed, 0.5);
  EXPECT_NEAR(info->GetValue(5), local.Query(cpuQuery)->at("fake"), 2);
  EXPECT_NEAR(info->GetValue(6), local.Query(FleetPoller::MemoryQuery(""))->at("fake"), 0.5);
  EXPECT_EQ(info->GetValue(4), 0.0f) << "no machine is down";

  // The fleet's averages and highest, as Prometheus's own avg and max of
  // the same queries say, within 2 points. The machine's other work moves
  // the processors' rate: the add-on's last round fell between two queries
  // a second apart, so its reading lies near the range they span.
  const auto fleetWide = [&](const std::string& aggregate, const std::string& query) {
    const auto samples = local.Query("label_replace(" + aggregate + "(" + query
                                     + "), \"instance\", \"fleet\", \"\", \"\")");
    return samples && samples->contains("fleet") ? samples->at("fleet") : -100.0;
  };
  const struct {
    int index;
    const char* aggregate;
    std::string query;
  } summaries[] = {{0, "avg", cpuQuery},
                   {1, "max", cpuQuery},
                   {2, "avg", FleetPoller::MemoryQuery("")},
                   {3, "max", FleetPoller::MemoryQuery("")}};
  for (const auto& summary : summaries) {
    SCOPED_TRACE(summary.index);
    bool matched = false;
    for (int attempt = 0; attempt < 5 && !matched; ++attempt) {
      const double before = fleetWide(summary.aggregate, summary.query);
      std::this_thread::sleep_for(1100ms);
      const double reading = info->GetValue(summary.index);
      const double after = fleetWide(summary.aggregate, summary.query);
      matched = reading >= std::min(before, after) - 2 && reading <= std::max(before, after) + 2;
      if (!matched)
        std::printf("reading %.1f, Prometheus %.1f then %.1f\n", reading, before, after);
    }
    EXPECT_TRUE(matched) << "five readings away from Prometheus's";
  }

  // This machine with one processor kept busy: at least that processor's
  // share, and what Prometheus says within 2 points. The machine's other
  // work moves the rate; the add-on's last round fell between the two
  // queries a second apart, so the reading lies near the range they span.
  // The processor stays busy to the end, so that this machine reads more
  // than 0 after the other exporter stops: an idle machine's rate can come
  // out at 0.
  Spinner spinner;
  {
    std::this_thread::sleep_for(6s); // the four-second window fills
    const double share = 100.0 / sysconf(_SC_NPROCESSORS_ONLN);
    bool matched = false;
    for (int attempt = 0; attempt < 5 && !matched; ++attempt) {
      const double before = local.Query(cpuQuery)->at("real");
      std::this_thread::sleep_for(1100ms);
      const double reading = info->GetValue(9);
      const double after = local.Query(cpuQuery)->at("real");
      EXPECT_GE(reading, share - 2);
      matched = reading >= std::min(before, after) - 2 && reading <= std::max(before, after) + 2;
      if (!matched)
        std::printf("reading %.1f, Prometheus %.1f then %.1f\n", reading, before, after);
    }
    EXPECT_TRUE(matched) << "five readings away from Prometheus's";
  }

  // An exporter that stops: its machine counts as down within 15 s, reads
  // 0 within a few scrapes, and keeps its place, here and in an object made
  // afterwards, as a chart's.
  EXPECT_GT(info->GetValue(8), 0.0f);
  local.StopExporter(otherPort);
  const Clock::time_point stopped = Clock::now();
  EXPECT_TRUE(Within(15s, [&] { return info->GetValue(4) == 1.0f; })) << info->GetValue(4);
  std::printf("the stopped machine counted as down after %.1f s\n",
              std::chrono::duration<double>(Clock::now() - stopped).count());
  // The processors once the rate's window of four scrapes has passed the
  // last sample, and a round has asked.
  EXPECT_TRUE(Within(12s, [&] { return info->GetValue(7) == 0.0f && info->GetValue(8) == 0.0f; }))
    << info->GetValue(7) << " " << info->GetValue(8);
  std::printf("the stopped machine read 0 after %.1f s\n",
              std::chrono::duration<double>(Clock::now() - stopped).count());
  EXPECT_GT(info->GetValue(9), 0.0f);
  EXPECT_GT(info->GetValue(10), 0.0f);
  EXPECT_EQ(info->GetValue(4), 1.0f);
  std::unique_ptr<MasterTarvoInfo> later(addOn.factory());
  KeepTexts(*later);
  ASSERT_EQ(later->NumberOfInfos(), 11);
  for (int i = 0; i < 11; ++i)
    EXPECT_STREQ(later->Name(i), info->Name(i));

  info.reset();
  later.reset();
  EXPECT_EQ(addOn.Unload(), B_OK);
}

TEST(FleetWithPrometheus, SignsInOverTlsAndWatchesTheMachinesTheSelectorMatches)
{
  if (const std::string missing = LocalPrometheus::Missing(true); !missing.empty())
    GTEST_SKIP() << missing << " is not installed (Debian packages prometheus, "
                 << "prometheus-node-exporter and openssl; ./dev setup installs them)";
  LocalPrometheus local;
  const int firstPort = local.StartExporter();
  const int secondPort = local.StartExporter();
  ASSERT_TRUE(firstPort != 0 && secondPort != 0) << "an exporter did not start";
  const std::string password = "s3cr3t pass";
  ASSERT_TRUE(local.StartServer({{"first", firstPort}, {"second", secondPort}}, "1s",
                                LocalPrometheus::Guard{"vantler", password}))
    << "Prometheus did not start";
  ASSERT_TRUE(local.WaitForSamples(FleetPoller::MemoryQuery(""), 2, 60s));

  LoadedFleet addOn(FLEET_ADDON);
  ASSERT_NE(addOn.factory, nullptr);
  std::ofstream(addOn.Config() + "/password") << password << "\n";
  std::ofstream(addOn.Config() + "/wrong") << "not it\n";

  const std::string server = "url = " + local.Url() + "\nusername = vantler\n";
  const std::string authorities = "ca_file = " + local.Certificate() + "\n";
  struct Case {
    const char* what;
    std::string settings;
    int machines; // a server refusing offers those known for it
    std::string line; // on standard error
  } cases[] = {
    {"narrowed to one", server + "password_file = password\n" + authorities + "match = {instance=\"second\"}",
     1, ""},
    {"all", server + "password_file = password\n" + authorities, 2, ""},
    {"a wrong password", server + "password_file = wrong\n" + authorities, 2, "HTTP status 401"},
    {"no password", server + authorities, 2, "HTTP status 401"},
    {"the system's authorities", server + "password_file = password\n", 2, "SSL certificate problem"},
  };
  std::vector<std::unique_ptr<MasterTarvoInfo>> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    addOn.Settings(c.settings);
    testing::internal::CaptureStderr();
    made.emplace_back(addOn.factory());
    KeepTexts(*made.back());
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(made.back()->NumberOfInfos(), 5 + 2 * c.machines) << lines;
    EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    EXPECT_EQ(lines.find("s3cr3t"), std::string::npos) << lines;
  }
  // The narrowed fleet: one machine, named by its host name alone, read
  // through the guard.
  MasterTarvoInfo& narrowed = *made.front();
  utsname host;
  ASSERT_EQ(uname(&host), 0);
  EXPECT_EQ(narrowed.Name(5), std::string(host.nodename) + " CPU usage");
  EXPECT_EQ(narrowed.TopValue(4), 1.0f);
  (void)narrowed.GetValue(0);
  EXPECT_TRUE(Within(20s, [&] { return narrowed.GetValue(6) > 0.0f && narrowed.GetValue(2) > 0.0f; }))
    << narrowed.GetValue(6);
  EXPECT_NEAR(narrowed.GetValue(6), local.Query(FleetPoller::MemoryQuery(""))->at("second"), 2);
  EXPECT_EQ(narrowed.GetValue(4), 0.0f);

  made.clear();
  EXPECT_EQ(addOn.Unload(), B_OK);
}
