// The fleet add-on as the program loads it, against a fake server.

#include <AddOnTesting.h>
#include <FleetInfo.h>
#include <FleetMachines.h>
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
#include "LoadedFleet.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Rounds run every 100 ms.
constexpr auto soon = 5s;

// Names by index, copied into strings, so a list taken from one object can be compared after that
// object is gone.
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
  // A failed assertion here skips the test's body, so no test calls a factory that is not there.
  void SetUp() override
  {
    ASSERT_GT(addOn.image, 0) << strstatus(addOn.image);
    ASSERT_NE(addOn.factory, nullptr);
  }

  void TearDown() override
  {
    // Their code lives in the image, and the image's unload ends the
    // reading thread.
    made.clear();
    EXPECT_EQ(addOn.Unload(), B_OK);
    EXPECT_FALSE(IsMapped(FLEET_ADDON));
  }

  void Settings(const std::string& text) const { addOn.Settings(text); }

  // The object belongs to made and lives until TearDown. The reference stays good while later
  // calls make more, since the vector moves its pointers and not the objects. Settings come first:
  // the tests write them before the Make that is to follow them.
  MasterTarvoInfo& Make()
  {
    MasterTarvoInfo* info = addOn.factory();
    EXPECT_NE(info, nullptr);
    KeepTexts(*info);
    made.emplace_back(info);
    return *info;
  }

  // Declared before made and so destroyed after it: the image outlasts the objects whose code it
  // holds.
  LoadedFleet addOn{FLEET_ADDON};
  std::vector<std::unique_ptr<MasterTarvoInfo>> made;
};

} // namespace

// Index layout the tests rely on: five summaries at 0 to 4, then two infos per machine, so machine
// k, counted from 0, has its CPU usage at 5 + 2k and its memory at 6 + 2k. The second web machine,
// k = 1, is at 7 and 8.
TEST_F(FleetAddOn, OffersTheFleetAndEachMachineByItsHostName)
{
  FakeFleet fleet;
  fleet.Set("10.0.0.1:9100", {"10", "20", "web"});
  fleet.Set("10.0.0.2:9100", {"30", "40", "web"});
  fleet.Set("db:9100", {"50", "60"});
  fleet.Set("db:9200", {"", ""}); // down
  Settings("url = " + fleet.Url() + "\n");
  MasterTarvoInfo& info = Make();
  // Two machines share the host name web, so their instances are added. Without a host name the
  // instance serves: db:9100 loses its port, while db:9200 keeps it and stays apart from db.
  const std::vector<std::string> machines = {"web (10.0.0.1:9100)", "web (10.0.0.2:9100)", "db",
                                             "db:9200"};
  std::vector<std::string> names(std::begin(FleetInfo::summaryNames), std::end(FleetInfo::summaryNames));
  for (const std::string& machine : machines) {
    names.push_back(machine + " CPU usage");
    names.push_back(machine + " memory used");
  }
  ASSERT_EQ(Names(info), names);
  for (int i = 0; i < info.NumberOfInfos(); ++i) {
    SCOPED_TRACE(i);
    // After the summaries the odd indices are CPU usage and the even ones memory, because the
    // first machine starts at 5.
    const char* category = i < 5 ? "Fleet summary" : i % 2 == 1 ? "Fleet CPU usage" : "Fleet memory usage";
    EXPECT_STREQ(info.Category(i), category);
    EXPECT_STREQ(info.Units(i), i == 4 ? "machines" : "%");
    // The count of machines that are down can rise to all four listed, the one already down
    // included.
    EXPECT_EQ(info.TopValue(i), i == 4 ? 4.0f : 100.0f);
    EXPECT_EQ(info.BottomValue(i), 0.0f);
  }
  // One request lists the machines; nothing more until a reading.
  std::this_thread::sleep_for(300ms);
  // Three rounds would fit in this wait, so a single request shows that polling starts with the
  // first GetValue and not with the object.
  EXPECT_EQ(fleet.Server().Requests().size(), 1u);
  EXPECT_EQ(FakeHttpServer::PromQL(fleet.Server().Requests()[0].target), FleetPoller::MachinesQuery(""));

  EXPECT_EQ(info.GetValue(5), 0.0f) << "no reading yet";
  // The summary, from the three machines that read: averages over them,
  // the highest, and the one that is down.
  const std::vector<float> want = {30, 50, 40, 60, 1, 10, 20, 30, 40, 50, 60, 0, 0};
  // CPU averages (10 + 30 + 50) / 3 = 30 and memory (20 + 40 + 60) / 3 = 40. The machine that is
  // down is left out: counted as 0 it would pull them to 22.5 and 30. Every attempt compares all
  // the infos anew, until one finds them all right.
  EXPECT_TRUE(Within(soon, [&] {
    for (int i = 0; i < info.NumberOfInfos(); ++i) {
      if (info.GetValue(i) != want[i])
        return false;
    }
    return true;
  }));
  // A second object, as a second chart holds, reads through the same thread.
  MasterTarvoInfo& second = Make();
  EXPECT_TRUE(Within(soon, [&] { return second.GetValue(8) == 40.0f && second.GetValue(4) == 1.0f; }));
  // The fourth machine comes up with the highest CPU usage, so the count of those down falls to 0
  // and the highest rises from 50 to 70.
  fleet.Set("db:9200", {"70", "80"});
  EXPECT_TRUE(Within(soon, [&] { return info.GetValue(4) == 0.0f && info.GetValue(1) == 70.0f; }));
}

TEST_F(FleetAddOn, EachServerAndSelectorHasAListOfItsOwn)
{
  FakeFleet one;
  one.Set("a", {"1", "1"});
  one.Set("b", {"1", "1"});
  FakeFleet other;
  other.Set("c", {"1", "1"});
  // Makes a new object from the given settings and returns its machines in order. Steps of two
  // visit only the CPU infos, one per machine, and the first letter is enough because the
  // instances are single letters.
  const auto machines = [this](const std::string& settings) {
    Settings(settings);
    MasterTarvoInfo& info = Make();
    std::vector<std::string> names;
    for (int i = FleetInfo::summaryInfos; i < info.NumberOfInfos(); i += 2)
      names.push_back(std::string(info.Name(i)).substr(0, 1));
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(machines("url = " + one.Url()), (Names{"a", "b"}));
  // From here a is known only from the list kept for this server. It still shows under the same
  // url, even with a slash added, but not under a selector, whose list starts without it.
  one.Remove("a");
  EXPECT_EQ(machines("url = " + other.Url()), Names{"c"}) << "no machines of the first server";
  EXPECT_EQ(machines("url = " + one.Url() + "/"), (Names{"a", "b"})) << "a keeps its place";
  EXPECT_EQ(machines("url = " + one.Url() + "\nmatch = {job=\"x\"}"), Names{"b"});
  EXPECT_EQ(machines("url = " + one.Url() + "\nmatch = {job=\"y\"}"), Names{"b"});
  const std::vector<std::string> lists = {FleetListName(SettingsFor(one.Url())),
                                          FleetListName(SettingsFor(other.Url()))};
  for (const std::string& list : lists) {
    EXPECT_TRUE(std::filesystem::exists(addOn.folder + "/state/vantler/" + list + ".list")) << list;
    EXPECT_TRUE(list.starts_with("fleet-127.0.0.1_")) << list;
  }
  EXPECT_NE(lists[0], lists[1]);
}

TEST_F(FleetAddOn, TheListOfOneForAllIsTakenOverByItsServerAlone)
{
  FakeFleet fleet;
  fleet.Set("a", {"1", "1"});
  fleet.Set("b", {"1", "1"});
  Settings("url = " + fleet.Url());
  const std::string shared = addOn.folder + "/state/vantler/fleet.list";
  const std::string own = addOn.folder + "/state/vantler/" + FleetListName(SettingsFor(fleet.Url())) + ".list";
  // The server itself gives a before b, so b in front can only come from the shared list. A single
  // machine the server does not have, z, is enough for the list to be left alone.
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::string> want; // the first machine's name first
    bool takenOver;
  } cases[] = {
    {"this server's", "b\n", {"b", "a"}, true},
    {"with another server's machine", "b\nz\n", {"a", "b"}, false},
    {"another server's", "z\n", {"a", "b"}, false},
    {"no list", "\n\x01", {"a", "b"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(addOn.folder + "/state/vantler");
    // The server's own list, left by the case before, would otherwise settle the order. The shared
    // file is written anew for each case, as a takeover removes it.
    std::filesystem::remove(own);
    std::ofstream(shared) << c.list;
    MasterTarvoInfo& info = Make();
    // Stops before the names are read if infos are lacking, since an index out of range ends the
    // process.
    ASSERT_EQ(info.NumberOfInfos(), FleetInfo::summaryInfos + 4);
    EXPECT_EQ(info.Name(5), c.want[0] + " CPU usage");
    EXPECT_EQ(info.Name(7), c.want[1] + " CPU usage");
    EXPECT_EQ(std::filesystem::exists(shared), !c.takenOver);
  }
}

TEST_F(FleetAddOn, NamesAlikeInTheirFirstBytesStayApart)
{
  FakeFleet fleet;
  // The two instances differ only after 301 equal bytes, so names cut shorter than that would be
  // the same.
  const std::string common(300, 'm');
  fleet.Set(common + "-1:9100", {"10", "20"});
  fleet.Set(common + "-2:9100", {"30", "40"});
  Settings("url = " + fleet.Url());
  MasterTarvoInfo& info = Make();
  ASSERT_EQ(info.NumberOfInfos(), FleetInfo::summaryInfos + 4);
  EXPECT_STRNE(info.Name(5), info.Name(7));
  // Each reads its own.
  EXPECT_TRUE(Within(soon, [&] {
    // Either machine may come first. The lower reading must be 10 and the higher 30, which fails
    // if both names lead to the same machine.
    const float first = info.GetValue(5);
    const float second = info.GetValue(7);
    return std::min(first, second) == 10.0f && std::max(first, second) == 30.0f;
  }));
}

TEST_F(FleetAddOn, ASelectorOrNothingAndNoServerAsked)
{
  FakeFleet fleet;
  fleet.Set("a", {"1", "1"});
  Settings("url = " + fleet.Url() + "\nmatch = job=\"node\"\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Make().NumberOfInfos(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Fleet: " + addOn.Config() + "/fleet.conf: line 2: match takes a label selector "
            "such as {job=\"node\"}\n");
  Settings("url = " + fleet.Url() + "\nmatch = {job=\"node\"}\n");
  MasterTarvoInfo& info = Make();
  EXPECT_EQ(info.NumberOfInfos(), FleetInfo::summaryInfos + 2);
  ASSERT_EQ(fleet.Server().Requests().size(), 1u);
  EXPECT_EQ(FakeHttpServer::PromQL(fleet.Server().Requests()[0].target),
            FleetPoller::MachinesQuery("job=\"node\""));
}

TEST_F(FleetAddOn, AThousandMachinesAreListedInTheOneRequest)
{
  FakeFleet fleet;
  // Counting from 1000 gives every name four digits, so the order of the texts is that of the
  // numbers and host-1999 comes last, at 5 + 2 * 999 = 2003.
  for (int i = 0; i < 1000; ++i)
    fleet.Set("machine-" + std::to_string(1000 + i) + ":9100", {"1", "2", "host-" + std::to_string(1000 + i)});
  Settings("url = " + fleet.Url());
  MasterTarvoInfo& info = Make();
  ASSERT_EQ(info.NumberOfInfos(), FleetInfo::summaryInfos + 2000);
  EXPECT_EQ(fleet.Server().Requests().size(), 1u);
  EXPECT_STREQ(info.Name(5 + 2 * 999), "host-1999 CPU usage");
  EXPECT_EQ(info.TopValue(4), 1000.0f);
  EXPECT_TRUE(Within(soon, [&] { return info.GetValue(2) == 2.0f && info.GetValue(6 + 2 * 999) == 2.0f; }));
}

TEST_F(FleetAddOn, AServerThatCannotBeAskedGivesNoInfosInHalfASecond)
{
  using Reply = FakeHttpServer::Reply;
  // The text in why is looked for anywhere in the error output, after the fixed beginning that
  // names the server. The huge reply sends no length, so its size shows only as it is read.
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
    // A server of its own for each case, with no machines set. One whose machines are already
    // known would still offer them when it fails.
    FakeFleet fleet;
    fleet.Reply(c.reply);
    Settings("url = " + fleet.Url() + "\n");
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
  // This first object has the list of a, b and c stored, which later objects start from.
  const std::vector<std::string> listed = Names(Make()); // the program's scan

  // b goes between the scan and the chart; d comes and goes after the others.
  fleet.Remove("b");
  fleet.Set("d", {"40", "41"});
  testing::internal::CaptureStderr();
  MasterTarvoInfo& chart = Make();
  const std::vector<std::string> names = Names(chart);
  // Five summaries and four machines: 5 + 2 * 4 = 13. Here a is at 5, b at 7, c at 9, and d, new
  // to the list, goes to the end at 11, so no earlier index moves.
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 11), listed) << "b keeps its place";
  EXPECT_EQ(names[11], "d CPU usage");
  // Waits for the readings of c and d, so that the zeros of b checked next are those of a machine
  // without samples and not of a round yet to come.
  EXPECT_TRUE(Within(soon, [&] { return chart.GetValue(11) == 40.0f && chart.GetValue(9) == 30.0f; }));
  EXPECT_EQ(chart.GetValue(7), 0.0f);
  EXPECT_EQ(chart.GetValue(8), 0.0f);
  EXPECT_EQ(chart.GetValue(10), 31.0f);
  EXPECT_EQ(chart.GetValue(4), 1.0f) << "b is down";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Fleet: no readings for b; it reads 0\n"),
            std::string::npos);

  // With the server gone too, every machine known keeps its place, and
  // every one counts as down.
  fleet.Reply({.hangUp = true});
  // The list of machines cannot be asked for now, so the names come from what is stored, and all
  // four machines count as down.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Names(Make()), names);
  EXPECT_TRUE(Within(soon, [&] { return chart.GetValue(9) == 0.0f && chart.GetValue(4) == 4.0f; }));
  (void)testing::internal::GetCapturedStderr();
}

TEST_F(FleetAddOn, SecretsGoToTheServerAndNowhereElse)
{
  struct Case {
    const char* what;
    std::string settings;
    std::string header;
  } cases[] = {
    {"a token", "bearer_token_file = secret", "Authorization: Bearer t0ps3cr3t\r\n"},
    // base64 of "me:t0ps3cr3t"
    {"a password", "username = me\npassword_file = secret", "Authorization: Basic bWU6dDBwczNjcjN0\r\n"},
  };
  // The file ends in a newline, which the expected headers do not contain.
  std::ofstream(addOn.Config() + "/secret") << "t0ps3cr3t\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFleet fleet;
    fleet.Set("a", {"10", "11"});
    Settings("url = " + fleet.Url() + "\n" + c.settings + "\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    MasterTarvoInfo& info = Make();
    ASSERT_EQ(info.NumberOfInfos(), FleetInfo::summaryInfos + 2);
    EXPECT_TRUE(Within(soon, [&] { return info.GetValue(5) == 10.0f; }));
    // The error reply carries the secret in its body, so a message quoting the body would be
    // caught by the search of the output below.
    fleet.Reply({.status = 401, .body = "t0ps3cr3t"});
    EXPECT_TRUE(Within(soon, [&] { return info.GetValue(5) == 0.0f; }));
    // A stalled server brings out the messages of a request that times out, first from the reading
    // thread during the sleep and then from the listing in Make.
    fleet.Reply({.delay = 10s});
    std::this_thread::sleep_for(1s);
    (void)Make();
    const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("HTTP status 401"), std::string::npos) << output;
    EXPECT_EQ(output.find("t0ps3cr3t"), std::string::npos) << output;
    // Each request must carry the header, the one that lists the machines as well as those for
    // readings.
    for (const FakeHttpServer::Request& request : fleet.Server().Requests())
      EXPECT_NE(request.headers.find(c.header), std::string::npos) << request.headers;
  }
}

TEST_F(FleetAddOn, TheProcessEndsCleanlyWhileTheThreadWaitsOnTheServer)
{
  // The child runs the test anew, with a fake server of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeFleet fleet;
  fleet.Set("a", {"10", "11"});
  Settings("url = " + fleet.Url() + "\n");
  const Clock::time_point start = Clock::now();
  // std::exit runs the exit handlers and static destructors but destroys neither the fixture nor
  // the local server, so the process ends with the add-on loaded and its thread in mid-request.
  EXPECT_EXIT(
    {
      MasterTarvoInfo& info = Make();
      (void)info.GetValue(5);
      std::this_thread::sleep_for(300ms);
      fleet.Reply({.delay = 10s});
      std::this_thread::sleep_for(300ms); // the thread is waiting on a reply
      std::exit(0);
    },
    testing::ExitedWithCode(0), "");
  // Less than the 10 s the reply is held back, so an exit that waited for the reply would fail
  // here. The time includes starting the child and its two sleeps.
  EXPECT_LT(Clock::now() - start, 5s) << "the exit waited for more than the request";
}

TEST_F(FleetAddOn, AnIndexOutOfRangeEndsTheProcess)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeFleet fleet;
  fleet.Set("a", {"10", "11"});
  Settings("url = " + fleet.Url() + "\n");
  MasterTarvoInfo& info = Make();
  // With seven infos the valid indices are 0 to 6, so -1 and 7 are the nearest ones outside on
  // either side.
  ASSERT_EQ(info.NumberOfInfos(), 7);
  for (int index : {-1, 7}) {
    SCOPED_TRACE(index);
    // The death test matches standard error alone, so standard output is sent there too. The flush
    // comes first, or text still buffered would follow and break the match, which is anchored at
    // both ends. Should GetValue return, the exit code 0 fails the test.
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
