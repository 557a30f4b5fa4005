/*
 * Runs PrometheusClient and FleetPoller against HTTP servers on loopback whose replies each test
 * sets, then checks the result together with the requests the server took. The client tests pin
 * down how one request ends: its outcome, its time and its size. The poller tests go a level up,
 * to rounds over a list of instances, and treat standard error as part of the result. A poller
 * keeps state between rounds, namely the scrape interval and what it last reported, so the order
 * of changes and polls within a test matters.
 */
#include <FleetPoller.h>
#include <PrometheusClient.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "FakeFleet.h"
#include "FakeHttpServer.h"
#include "FleetTesting.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Outcome = HttpReply::Outcome;

// A loopback port that nothing listens on.
std::string ClosedPort()
{
  // The temporary server lives until the semicolon, so its address is copied into url before its
  // destructor runs and the port is given up.
  const std::string url = FakeHttpServer([](const auto&) { return FakeHttpServer::Reply(); }).Url();
  return url;
}

} // namespace

TEST(PrometheusClient, EachRequestEndsInTimeWithABoundedBody)
{
  using Reply = FakeHttpServer::Reply;
  struct Case {
    const char* what;
    Reply reply;
    Outcome want;
    std::string detail;
  } cases[] = {
    {"an answer", {.body = "{}"}, Outcome::Answered, ""},
    {"an error status", {.status = 503, .body = "{}"}, Outcome::HttpStatus, "HTTP status 503"},
    {"a redirect, not followed", {.status = 302}, Outcome::HttpStatus, "HTTP status 302"},
    {"a reply too late", {.body = "{}", .delay = 3s}, Outcome::NoAnswer, ""},
    {"no reply", {.hangUp = true}, Outcome::NoAnswer, ""},
    {"100 MB announced", {.fillerBytes = 100'000'000}, Outcome::TooLarge, "a reply of more than 4 MiB"},
    {"100 MB unannounced", {.fillerBytes = 100'000'000, .length = false}, Outcome::TooLarge,
     "a reply of more than 4 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHttpServer server([&](const auto&) { return c.reply; });
    PrometheusClient client(SettingsFor(server.Url()));
    const Clock::time_point start = Clock::now();
    const HttpReply reply = client.Get("/api/v1/query?query=up");
    // The late reply takes 3 s, so a client that sat it out would fail here.
    EXPECT_LT(Clock::now() - start, 1500ms); // 500 ms, on a loaded machine
    EXPECT_EQ(reply.outcome, c.want) << reply.detail;
    if (!c.detail.empty()) {
      EXPECT_EQ(reply.detail, c.detail);
    }
    if (c.want == Outcome::Answered) {
      EXPECT_EQ(reply.body, c.reply.body);
    }
    // A client that read all 100 MB and threw the excess away would pass the checks above but not
    // this one: it has to hang up soon after 4 MiB. The rest of the 20 MB allows for what the
    // server has already written into socket buffers by then.
    EXPECT_LT(server.SentBytes(), 20'000'000u);
  }
}

TEST(PrometheusClient, NoServerIsFoundOutAtOnce)
{
  PrometheusClient client(SettingsFor(ClosedPort()));
  const Clock::time_point start = Clock::now();
  const HttpReply reply = client.Query("up");
  EXPECT_LT(Clock::now() - start, 1500ms);
  EXPECT_EQ(reply.outcome, Outcome::NoAnswer);
  EXPECT_FALSE(reply.detail.empty());
}

TEST(PrometheusClient, SendsTheTokenAndTheQuery)
{
  FakeHttpServer server([](const auto&) { return FakeHttpServer::Reply{.body = "{}"}; });
  // A base address with a path of its own: the API path has to be appended to it, not replace it.
  FleetSettings settings = SettingsFor(server.Url() + "/prefix");
  settings.authorization = "Authorization: Bearer s3cr3t";
  PrometheusClient client(settings);
  // Spaces, quotes and braces have to be escaped in the request target; PromQL below gives back
  // the query text, which must equal this one.
  EXPECT_EQ(client.Query("100 * (1 - a{mode=\"idle\"})").outcome, Outcome::Answered);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].target.starts_with("/prefix/api/v1/query?query="));
  EXPECT_EQ(FakeHttpServer::PromQL(requests[0].target), "100 * (1 - a{mode=\"idle\"})");
  EXPECT_NE(requests[0].headers.find("Authorization: Bearer s3cr3t\r\n"), std::string::npos);
  EXPECT_NE(requests[0].headers.find("Accept: application/json\r\n"), std::string::npos);
}

TEST(PrometheusClient, SignsInWithAUserAndChecksWithTheAuthoritiesGiven)
{
  FakeHttpServer server([](const auto&) { return FakeHttpServer::Reply{.body = "{}"}; });
  FleetSettings settings = SettingsFor(server.Url());
  settings.username = "me";
  settings.password = "pa ss";
  EXPECT_EQ(PrometheusClient(settings).Get("/").outcome, Outcome::Answered);
  ASSERT_EQ(server.Requests().size(), 1u);
  // base64 of "me:pa ss"
  EXPECT_NE(server.Requests()[0].headers.find("Authorization: Basic bWU6cGEgc3M=\r\n"),
            std::string::npos)
    << server.Requests()[0].headers;

  // The authorities are read before any certificate is looked at.
  settings = SettingsFor("https://127.0.0.1:" + std::to_string(server.Port()));
  // The missing file has to stop the request with an error that names it, rather than be passed
  // over in favour of the system's authorities.
  settings.caFile = "/nonexistent/ca.pem";
  settings.password = "s3cr3t";
  const HttpReply reply = PrometheusClient(settings).Get("/");
  EXPECT_EQ(reply.outcome, Outcome::NoAnswer);
  EXPECT_NE(reply.detail.find("/nonexistent/ca.pem"), std::string::npos) << reply.detail;
}

TEST(FleetPoller, ReadsEveryInstanceInTwoQueriesAndClampsTheReadings)
{
  FakeFleet fleet;
  fleet.Set("a:9100", {"12.5", "40"});
  fleet.Set("b:9100", {"150", "-3"});
  fleet.Set("c:9100", {"NaN", "1e999"});
  // Set before the first round, since the poller asks for the interval just once.
  fleet.SetInterval("2s");
  FleetPoller poller(SettingsFor(fleet.Url()));
  testing::internal::CaptureStderr();
  const FleetRound round = poller.Poll({"a:9100", "b:9100", "c:9100"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Fleet: no readings for c:9100; it reads 0\n");

  EXPECT_EQ(round.cpu.at("a:9100"), 12.5f);
  EXPECT_EQ(round.memory.at("a:9100"), 40.0f);
  EXPECT_EQ(round.cpu.at("b:9100"), 100.0f);
  EXPECT_EQ(round.memory.at("b:9100"), 0.0f);
  // A missing reading is left out of the map rather than stored as 0, so at() would throw for it.
  EXPECT_FALSE(round.cpu.contains("c:9100"));
  EXPECT_FALSE(round.memory.contains("c:9100"));

  // The targets, then one query per metric, for all the instances.
  const auto requests = fleet.Server().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].target.starts_with("/api/v1/targets"));
  EXPECT_EQ(poller.IntervalMilliseconds(), 2000);
  EXPECT_EQ(FakeHttpServer::PromQL(requests[1].target), FleetPoller::CpuQuery(2000, ""));
  // The range here is four scrape intervals: 4 * 2000 ms = 8000 ms.
  EXPECT_NE(FleetPoller::CpuQuery(2000, "").find("[8000ms]"), std::string::npos);
  EXPECT_EQ(FakeHttpServer::PromQL(requests[2].target), FleetPoller::MemoryQuery(""));
  (void)poller.Poll({"a:9100", "b:9100", "c:9100"});
  // Three requests from the first round plus two from this one.
  EXPECT_EQ(fleet.Server().Requests().size(), 5u) << "the interval is asked for once";
}

TEST(FleetPoller, EveryQueryNarrowsEveryMetricToTheSelector)
{
  const std::string selector = R"(env="prod",rack=~"a|b")";
  const std::string queries[] = {FleetPoller::CpuQuery(1000, selector), FleetPoller::MemoryQuery(selector),
                                 FleetPoller::MachinesQuery(selector)};
  for (const std::string& query : queries) {
    SCOPED_TRACE(query);
    size_t metrics = 0;
    for (size_t at = query.find("node_"); at != std::string::npos; at = query.find("node_", at + 1)) {
      // Ten characters are enough to tell these metrics from other text with node_ in it, which is
      // passed over.
      if (query.compare(at, 10, "node_cpu_s") != 0 && query.compare(at, 10, "node_memor") != 0
          && query.compare(at, 10, "node_uname") != 0)
        continue;
      ++metrics;
      // A bare metric would be followed by a range, a space or a closing bracket, so whichever of
      // these characters comes first has to be the opening brace.
      const size_t brace = query.find_first_of("{[ )", at);
      ASSERT_EQ(query[brace], '{');
      EXPECT_NE(query.substr(brace, query.find('}', brace) - brace).find(selector), std::string::npos);
    }
    // Without this, a query in which no metric was recognised would pass unchecked.
    EXPECT_GT(metrics, 0u);
    EXPECT_EQ(query.find("up{") != std::string::npos, query == queries[2]);
  }
  EXPECT_NE(queries[0].find(R"({mode="idle",env="prod",rack=~"a|b"})"), std::string::npos);
  // An empty selector leaves no empty braces behind.
  EXPECT_EQ(FleetPoller::MemoryQuery("").find('{'), std::string::npos);
}

TEST(FleetPoller, WritesOneLinePerChangeOfState)
{
  FakeFleet fleet;
  fleet.Set("a", {"10", "20"});
  fleet.Set("b", {"30", "40"});
  FleetSettings settings = SettingsFor(fleet.Url());
  settings.authorization = "Authorization: Bearer s3cr3t";
  FleetPoller poller(settings);
  const std::vector<std::string> watched = {"a", "b"};
  // Each step: what changes, then three rounds and the lines they write.
  struct Step {
    const char* what;
    // Run only when its step comes; each step starts from the state the one before it left.
    std::function<void()> change;
    // What the three rounds write together. Empty for the error status because the replies were
    // already unusable since the garbage; the slow server is a new state and gets a line.
    std::string lines;
    size_t readings; // instances with a processor reading
  } steps[] = {
    {"a first answer", [] {}, "", 2},
    {"an instance vanishes", [&] { fleet.Remove("b"); }, "Fleet: no readings for b; it reads 0\n", 1},
    {"it comes back", [&] { fleet.Set("b", {"30", "40"}); }, "Fleet: readings for b again\n", 2},
    {"garbage", [&] { fleet.Reply({.body = "\x01garbage"}); },
     "Fleet: " + fleet.Url() + " gives no usable reply (the reply is not JSON); the fleet reads 0\n", 0},
    {"an error status", [&] { fleet.Reply({.status = 500}); }, "", 0},
    {"a slow server", [&] { fleet.Reply({.body = "{}", .delay = 2s}); },
     "Fleet: " + fleet.Url() + " does not answer (Operation timed out after ", 0},
    {"the server back", [&] { fleet.Recover(); }, "Fleet: " + fleet.Url() + " answers again\n", 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    testing::internal::CaptureStderr();
    FleetRound round;
    for (int i = 0; i < 3; ++i)
      round = poller.Poll(watched);
    const std::string lines = testing::internal::GetCapturedStderr();
    // libcurl's own words end the line about the slow server.
    EXPECT_EQ(lines.substr(0, step.lines.size()), step.lines);
    // The comparison above holds for any text when step.lines is empty, so it is this count that
    // catches an unwanted line, a repeat in a later round, or a line per instance when the server
    // comes back.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), step.lines.empty() ? 0 : 1) << lines;
    EXPECT_EQ(lines.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(round.cpu.size(), step.readings);
  }
}

TEST(FleetPoller, AFleetLosingItsReadingsAtOnceNamesAFewAndCountsTheRest)
{
  FakeFleet fleet;
  std::vector<std::string> watched;
  // Eight names, a to h: five get a line of their own and the other three are counted.
  for (char name = 'a'; name < 'i'; ++name)
    watched.push_back(std::string(1, name));
  FleetPoller poller(SettingsFor(fleet.Url()));
  const auto lines = [&] {
    testing::internal::CaptureStderr();
    (void)poller.Poll(watched);
    return testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(lines(), "Fleet: no readings for a; it reads 0\nFleet: no readings for b; it reads 0\n"
                     "Fleet: no readings for c; it reads 0\nFleet: no readings for d; it reads 0\n"
                     "Fleet: no readings for e; it reads 0\n"
                     "Fleet: no readings for 3 more machines; they read 0\n");
  // Still without readings, but nothing has changed, so nothing is written.
  EXPECT_EQ(lines(), "");
  for (const std::string& name : watched)
    fleet.Set(name, {"1", "1"});
  EXPECT_EQ(lines(), "Fleet: readings for a again\nFleet: readings for b again\n"
                     "Fleet: readings for c again\nFleet: readings for d again\n"
                     "Fleet: readings for e again\nFleet: readings for 3 more machines again\n");
}

TEST(FleetPoller, ReadsOnWhenTheTargetsCannotBeListed)
{
  using Reply = FakeHttpServer::Reply;
  // Too large, an error status, and JSON of the wrong shape.
  const Reply failures[] = {{.fillerBytes = 100'000'000}, {.status = 404}, {.body = "[]"}};
  for (const Reply& failure : failures) {
    SCOPED_TRACE(failure.status);
    // A poller asks for the interval once, so each failure needs a new one.
    FakeFleet fleet;
    fleet.Set("a", {"10", "20"});
    fleet.FailTargets(failure);
    FleetPoller poller(SettingsFor(fleet.Url()));
    testing::internal::CaptureStderr();
    const FleetRound round = poller.Poll({"a"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(round.cpu.at("a"), 10.0f);
    EXPECT_EQ(poller.IntervalMilliseconds(), FleetPoller::unknownIntervalMilliseconds);
  }
}
