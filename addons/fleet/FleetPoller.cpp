#include "FleetPoller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "QueryReply.h"

namespace {

// Rounds more often than this would only load the server; a round every
// ten minutes still shows a chart moving.
constexpr int64_t shortestInterval = 100;
constexpr int64_t longestInterval = 600'000;

// Counters read a moment apart can put a rate a little past either end.
float Percent(double value)
{
  return static_cast<float>(std::clamp(value, 0.0, 100.0));
}

// A query's own matchers and the user's, as a selector; empty when there
// are none.
std::string Matchers(const std::string& own, const std::string& selector)
{
  const std::string all = own.empty() || selector.empty() ? own + selector : own + "," + selector;
  return all.empty() ? all : "{" + all + "}";
}

} // namespace

FleetPoller::FleetPoller(const FleetSettings& settings)
  : client(settings), shownUrl(settings.shownUrl), selector(settings.selector)
{
}

std::string FleetPoller::CpuQuery(int64_t intervalMilliseconds, const std::string& selector)
{
  // A rate needs a few samples in its window to stand a late or missed
  // scrape: four intervals.
  return "100 * (1 - avg by (instance) (rate(node_cpu_seconds_total"
         + Matchers("mode=\"idle\"", selector) + "[" + std::to_string(4 * intervalMilliseconds)
         + "ms])))";
}

std::string FleetPoller::MemoryQuery(const std::string& selector)
{
  const std::string matchers = Matchers({}, selector);
  return "100 * (1 - node_memory_MemAvailable_bytes" + matchers + " / node_memory_MemTotal_bytes"
         + matchers + ")";
}

std::string FleetPoller::MachinesQuery(const std::string& selector)
{
  const std::string matchers = Matchers({}, selector);
  const std::string machines = "count by (instance) (up" + matchers
                               + " and on (job) group by (job) (node_cpu_seconds_total" + matchers
                               + "))";
  // The host names of the machines listed, then the machines without one.
  // A range, since a machine that is down has no current sample.
  return "max by (instance, nodename) (last_over_time(node_uname_info" + matchers
         + "[1h])) and on (instance) " + machines + " or on (instance) " + machines;
}

int64_t FleetPoller::IntervalMilliseconds() const
{
  return intervalMilliseconds;
}

FleetRound FleetPoller::Poll(const std::vector<std::string>& watched)
{
  roundState = ServerState::Answering;
  roundDetail.clear();
  if (!intervalLearnt)
    LearnInterval(watched);
  FleetRound round;
  if (roundState == ServerState::Answering) {
    Ask(CpuQuery(IntervalMilliseconds(), selector), round.cpu);
    Ask(MemoryQuery(selector), round.memory);
  }
  // A server that failed may come back with other settings.
  if (roundState != ServerState::Answering)
    intervalLearnt = false;
  Report(roundState, roundDetail);
  if (roundState == ServerState::Answering)
    ReportInstances(round, watched);
  return round;
}

void FleetPoller::Ask(const std::string& promql, std::unordered_map<std::string, float>& readings)
{
  const HttpReply reply = client.Query(promql);
  const char* problem = nullptr;
  VectorReply vector;
  if (reply.outcome == HttpReply::Outcome::Answered) {
    vector = ParseVectorReply(reply.body);
    problem = vector.problem;
  }
  if (reply.outcome != HttpReply::Outcome::Answered || problem != nullptr) {
    if (roundState == ServerState::Answering) {
      roundState = reply.outcome == HttpReply::Outcome::NoAnswer ? ServerState::NoAnswer
                                                                 : ServerState::Unusable;
      roundDetail = problem != nullptr ? problem : reply.detail;
    }
    return;
  }
  // NaN is no reading: the instance is missing.
  for (const InstanceSample& sample : vector.samples) {
    if (std::isfinite(sample.value))
      readings[sample.instance] = Percent(sample.value);
  }
}

void FleetPoller::LearnInterval(const std::vector<std::string>& watched)
{
  const HttpReply reply = client.Get("/api/v1/targets?state=active");
  if (reply.outcome == HttpReply::Outcome::NoAnswer) {
    roundState = ServerState::NoAnswer;
    roundDetail = reply.detail;
    return;
  }
  // A list too long to read (a server of thousands of targets) or refused
  // leaves the interval as it was; the queries tell whether the server is
  // of use.
  if (reply.outcome != HttpReply::Outcome::Answered) {
    intervalLearnt = true;
    return;
  }
  // The longest interval of the watched instances' targets, or of all
  // targets where none is watched: a window of four of the longest
  // holds samples of every instance.
  const TargetsReply targets = ParseTargetsReply(reply.body);
  const std::unordered_set<std::string_view> watchedSet(watched.begin(), watched.end());
  int64_t ofWatched = 0;
  int64_t ofAll = 0;
  for (const TargetInterval& target : targets.targets) {
    ofAll = std::max(ofAll, target.milliseconds);
    if (watchedSet.contains(target.instance))
      ofWatched = std::max(ofWatched, target.milliseconds);
  }
  const int64_t learnt = ofWatched > 0 ? ofWatched : ofAll;
  // A server without targets yet is asked again next round.
  if (learnt > 0) {
    intervalMilliseconds = std::clamp(learnt, shortestInterval, longestInterval);
    intervalLearnt = true;
  }
}

void FleetPoller::Report(ServerState now, const std::string& detail)
{
  if (now == state)
    return;
  const ServerState before = state;
  state = now;
  switch (now) {
  case ServerState::Unknown:
    return;
  case ServerState::Answering:
    // A first answer is what is expected, and worth no line.
    if (before != ServerState::Unknown)
      std::fprintf(stderr, "Fleet: %s answers again\n", shownUrl.c_str());
    return;
  case ServerState::NoAnswer:
    std::fprintf(stderr, "Fleet: %s does not answer (%s); the fleet reads 0\n", shownUrl.c_str(),
                 detail.c_str());
    return;
  case ServerState::Unusable:
    std::fprintf(stderr, "Fleet: %s gives no usable reply (%s); the fleet reads 0\n",
                 shownUrl.c_str(), detail.c_str());
    return;
  }
}

void FleetPoller::ReportInstances(const FleetRound& round, const std::vector<std::string>& watched)
{
  // A fleet of thousands can lose its readings all at once (the server cut
  // off from them): a few machines are named, the rest counted.
  constexpr int named = 5;
  int gone = 0;
  int back = 0;
  for (const std::string& instance : watched) {
    const bool reads = round.cpu.contains(instance) || round.memory.contains(instance);
    if (!reads && silent.insert(instance).second && ++gone <= named)
      std::fprintf(stderr, "Fleet: no readings for %s; it reads 0\n", instance.c_str());
    else if (reads && silent.erase(instance) > 0 && ++back <= named)
      std::fprintf(stderr, "Fleet: readings for %s again\n", instance.c_str());
  }
  if (gone > named)
    std::fprintf(stderr, "Fleet: no readings for %d more machines; they read 0\n", gone - named);
  if (back > named)
    std::fprintf(stderr, "Fleet: readings for %d more machines again\n", back - named);
}
