// The fleet add-on as the program loads it, against a fake server.

#include <AddOnTesting.h>
#include <FleetPoller.h>
#include <MasterTarvoInfo.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "FakeFleet.h"
#include "FleetTesting.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Rounds run every 100 ms.
constexpr auto soon = 5s;

// The names in index order, which is what the tests compare to see whether a machine keeps its
// place.
std::vector<std::string> Names(MasterTarvoInfo& info)
{
  std::vector<std::string> names;
  for (int i = 0; i < info.NumberOfInfos(); ++i)
    names.push_back(info.Name(i));
  return names;
}

// The add-on with a settings and a state folder of the test's own.
class FleetAddOn : public testing::Test {
protected:
  // The environment is set before the add-on is loaded, so that its code finds only the test's
  // folders. The state folder is named but not created here.
  void SetUp() override
  {
    char name[] = "/tmp/fleet-addon-XXXXXX";
    folder = mkdtemp(name);
    std::filesystem::create_directories(folder + "/config/vantler");
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    image = load_add_on(FLEET_ADDON);
    ASSERT_GT(image, 0) << strstatus(image);
    factory = FindFactory(image);
    ASSERT_NE(factory, nullptr);
  }

  void TearDown() override
  {
    // Their code lives in the image, and the image's unload ends the
    // reading thread.
    made.clear();
    // TearDown runs even when an assertion in SetUp failed, so image may be 0 or an error code,
    // with nothing to unload.
    if (image > 0) {
      EXPECT_EQ(unload_add_on(image), B_OK);
      EXPECT_FALSE(IsMapped(FLEET_ADDON));
    }
    std::filesystem::remove_all(folder);
  }

  // Replaces the whole file, which is closed when the statement ends. Call it before the Make that
  // should see the new text.
  void Settings(const std::string& text) const
  {
    std::ofstream(folder + "/config/vantler/fleet.conf") << text;
  }

  // The fixture owns the object until TearDown. The reference stays good when made grows, as only
  // the pointers move.
  MasterTarvoInfo& Make()
  {
    MasterTarvoInfo* info = factory();
    EXPECT_NE(info, nullptr);
    KeepTexts(*info);
    made.emplace_back(info);
    return *info;
  }

  std::string folder;
  image_id image = 0;
  InfoClassFactory factory = nullptr;
  std::vector<std::unique_ptr<MasterTarvoInfo>> made;
};

} // namespace

// Indexes run through the CPU infos of all machines by name and then through the memory infos in
// the same order: with app and db, index 1 is db's CPU usage and index 3 its memory.
TEST_F(FleetAddOn, OffersEachMachineTwiceAndReadsThemOnceAsked)
{
  FakeFleet fleet;
  fleet.Set("db:9100", {"12.5", "40"});
  fleet.Set("app:9100", {"99", "60"});
  Settings("url = " + fleet.Url() + "\n");
  MasterTarvoInfo& info = Make();
  ASSERT_EQ(Names(info), (std::vector<std::string>{"app:9100 CPU usage", "db:9100 CPU usage",
                                                   "app:9100 memory used", "db:9100 memory used"}));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(info.Category(i), i < 2 ? "Fleet CPU usage" : "Fleet memory usage");
    EXPECT_STREQ(info.Units(i), "%");
    EXPECT_EQ(info.TopValue(i), 100.0f);
    EXPECT_EQ(info.BottomValue(i), 0.0f);
  }
  // One request lists the machines; nothing more until a reading.
  std::this_thread::sleep_for(300ms);
  // The wait spans three of the fake's 100 ms intervals, so a thread that polled without being
  // asked would show up as further requests.
  EXPECT_EQ(fleet.Server().Requests().size(), 1u);
  EXPECT_EQ(FakeHttpServer::PromQL(fleet.Server().Requests()[0].target), FleetPoller::InstancesQuery());

  // The first GetValue starts the readings and does not wait for them, hence the 0 here and the
  // wait below.
  EXPECT_EQ(info.GetValue(0), 0.0f) << "no reading yet";
  EXPECT_TRUE(Within(soon, [&] {
    return info.GetValue(0) == 99.0f && info.GetValue(1) == 12.5f && info.GetValue(2) == 60.0f
           && info.GetValue(3) == 40.0f;
  }));
  // A second object, as a second chart holds, reads through the same thread.
  MasterTarvoInfo& second = Make();
  EXPECT_TRUE(Within(soon, [&] { return second.GetValue(3) == 40.0f; }));
}

// Each case pairs a way to fail with the words expected on stderr. The huge reply carries no
// Content-Length, so the client can find its size only by reading.
TEST_F(FleetAddOn, AServerThatCannotBeAskedGivesNoInfosInHalfASecond)
{
  using Reply = FakeHttpServer::Reply;
  struct Case {
    const char* what;
    Reply reply;
    std::string why;
  } cases[] = {
    {"a stalled server", {.delay = 10s}, "Operation timed out after"},
    {"no reply", {.hangUp = true}, "Empty reply from server"},
    {"an error status", {.status = 503}, "HTTP status 503"},
    {"garbage", {.body = "<html>"}, "the reply is not JSON"},
    {"a huge reply", {.fillerBytes = 100'000'000, .length = false}, "a reply of more than 4 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One server per case; its destructor cuts the ten-second delay short, so the stalled case
    // does not hold up the rest.
    FakeFleet fleet;
    fleet.Reply(c.reply);
    Settings("url = " + fleet.Url() + "\n");
    // Capture starts before Make because the add-on writes its complaint while the object is being
    // made.
    testing::internal::CaptureStderr();
    const Clock::time_point start = Clock::now();
    MasterTarvoInfo& info = Make();
    EXPECT_LT(Clock::now() - start, 1500ms); // 500 ms, on a loaded machine
    EXPECT_EQ(info.NumberOfInfos(), 0);
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(lines.starts_with("Fleet: " + fleet.Url() + " lists no machines (")) << lines;
    EXPECT_NE(lines.find(c.why), std::string::npos) << lines;
  }
  Settings("url = ftp://example\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Make().NumberOfInfos(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the url is neither http nor https"),
            std::string::npos);
}

TEST_F(FleetAddOn, AMachineKeepsItsPlaceAfterItIsGone)
{
  FakeFleet fleet;
  fleet.Set("a", {"10", "11"});
  fleet.Set("b", {"20", "21"});
  fleet.Set("c", {"30", "31"});
  Settings("url = " + fleet.Url() + "\n");
  const std::vector<std::string> listed = Names(Make()); // the program's scan

  // b goes between the scan and the chart; d comes and goes after the others.
  fleet.Remove("b");
  fleet.Set("d", {"40", "41"});
  testing::internal::CaptureStderr();
  MasterTarvoInfo& chart = Make();
  const std::vector<std::string> names = Names(chart);
  // Four machines, a to d, make eight infos: CPU at 0 to 3 and memory at 4 to 7. So b, now gone,
  // holds 1 and 5, and c's memory is at 6.
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[1], listed[1]) << "b keeps index 1";
  EXPECT_EQ(names[3], "d CPU usage");
  EXPECT_EQ(names[4], "a memory used");
  // Every info reads 0 before the first round, so the zeros expected of b mean something only once
  // c and d show their values.
  EXPECT_TRUE(Within(soon, [&] { return chart.GetValue(3) == 40.0f && chart.GetValue(2) == 30.0f; }));
  EXPECT_EQ(chart.GetValue(1), 0.0f);
  EXPECT_EQ(chart.GetValue(5), 0.0f);
  EXPECT_EQ(chart.GetValue(6), 31.0f);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Fleet: no readings for b; it reads 0\n"),
            std::string::npos);

  // With the server gone too, every machine known keeps its place.
  fleet.Reply({.hangUp = true});
  testing::internal::CaptureStderr();
  // The server now answers nothing, so these names can come only from what the add-on remembers.
  EXPECT_EQ(Names(Make()), names);
  // The older object falls to 0 as well: a last good value must not stand once the server is
  // silent.
  EXPECT_TRUE(Within(soon, [&] { return chart.GetValue(2) == 0.0f && chart.GetValue(6) == 0.0f; }));
  (void)testing::internal::GetCapturedStderr();
}

// Takes the token through a good reading, a refusal and a stall, then searches all output for it
// and every request for its header.
TEST_F(FleetAddOn, TheTokenGoesToTheServerAndNowhereElse)
{
  FakeFleet fleet;
  fleet.Set("a", {"10", "11"});
  std::ofstream(folder + "/config/vantler/token") << "t0ps3cr3t\n";
  // The token file is named without a folder and is found beside fleet.conf. The line end in it
  // must not reach the header, which is matched up to its own line end.
  Settings("url = " + fleet.Url() + "\nbearer_token_file = token\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  MasterTarvoInfo& info = Make();
  ASSERT_EQ(info.NumberOfInfos(), 2);
  (void)info.GetValue(0);
  EXPECT_TRUE(Within(soon, [&] { return info.GetValue(0) == 10.0f; }));
  // The refusal repeats the token in its body, so a message that quoted the reply would give it
  // away.
  fleet.Reply({.status = 401, .body = "t0ps3cr3t"});
  EXPECT_TRUE(Within(soon, [&] { return info.GetValue(0) == 0.0f; }));
  fleet.Reply({.delay = 10s});
  std::this_thread::sleep_for(1s);
  (void)Make();
  const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("HTTP status 401"), std::string::npos) << output;
  EXPECT_EQ(output.find("t0ps3cr3t"), std::string::npos) << output;
  for (const FakeHttpServer::Request& request : fleet.Server().Requests())
    EXPECT_NE(request.headers.find("Authorization: Bearer t0ps3cr3t\r\n"), std::string::npos);
}

// std::exit runs the exit handlers and static destructors while the reading thread is in the
// middle of a request, and they must not wait out the ten-second delay.
TEST_F(FleetAddOn, TheProcessEndsCleanlyWhileTheThreadWaitsOnTheServer)
{
  // The child runs the test anew, with a fake server of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeFleet fleet;
  fleet.Set("a", {"10", "11"});
  Settings("url = " + fleet.Url() + "\n");
  // The time covers the child's whole run, with its start and two waits of 300 ms, and still has
  // to stay well below the delay of the reply.
  const Clock::time_point start = Clock::now();
  EXPECT_EXIT(
    {
      MasterTarvoInfo& info = Make();
      (void)info.GetValue(0);
      std::this_thread::sleep_for(300ms);
      fleet.Reply({.delay = 10s});
      std::this_thread::sleep_for(300ms); // the thread is waiting on a reply
      std::exit(0);
    },
    testing::ExitedWithCode(0), "");
  EXPECT_LT(Clock::now() - start, 5s) << "the exit waited for more than the request";
}

TEST_F(FleetAddOn, AnIndexOutOfRangeEndsTheProcess)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeFleet fleet;
  fleet.Set("a", {"10", "11"});
  Settings("url = " + fleet.Url() + "\n");
  MasterTarvoInfo& info = Make();
  ASSERT_EQ(info.NumberOfInfos(), 2);
  // One machine gives indexes 0 and 1, so these are the nearest ones outside on either side.
  for (int index : {-1, 2}) {
    SCOPED_TRACE(index);
    // The pattern is matched against the child's stderr, so stdout is pointed there to catch the
    // message on either stream. The flush comes first, or text still buffered would land before
    // the message and break the match. Should GetValue return, the exit code is 0 and the check
    // fails.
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
