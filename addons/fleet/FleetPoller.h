#pragma once

// One round of the fleet's readings: the processor and memory use of every
// instance, in two queries for the whole fleet, whatever its size. The
// poller also learns the scrape interval, which sets how often rounds are
// worth running and the window the processor use is averaged over, and
// writes one line on standard error whenever the server or an instance
// changes state, never per round.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "FleetSettings.h"
#include "PrometheusClient.h"

struct FleetRound {
  // Readings in percent, 0 to 100, by instance; an instance the server gave
  // no usable number for is missing.
  std::unordered_map<std::string, float> cpu;
  std::unordered_map<std::string, float> memory;
};

class FleetPoller {
public:
  // Used until the server says otherwise: Prometheus's own default is a
  // minute, most set-ups scrape every 15 seconds.
  static constexpr int64_t unknownIntervalMilliseconds = 15'000;

  explicit FleetPoller(const FleetSettings& settings);

  // Queries the server; watched are the instances whose changes are worth a
  // line. Takes at most three requests' time (1.5 s).
  FleetRound Poll(const std::vector<std::string>& watched);

  // How long to wait between rounds: the scrape interval.
  int64_t IntervalMilliseconds() const;

  // The queries, for a scrape interval of intervalMilliseconds, over the
  // machines whose labels match selector (FleetSettings::selector).
  static std::string CpuQuery(int64_t intervalMilliseconds, const std::string& selector);
  static std::string MemoryQuery(const std::string& selector);
  // The machines: every target, up or down, of the jobs that scrape node
  // exporters, but not Prometheus's own or other exporters'; each with the
  // label nodename of its host name where its exporter said it in the last
  // hour.
  static std::string MachinesQuery(const std::string& selector);

private:
  enum class ServerState { Unknown, Answering, NoAnswer, Unusable };

  // The usable samples of one query into readings; none, with the round's
  // state set, when the reply is unusable.
  void Ask(const std::string& promql, std::unordered_map<std::string, float>& readings);
  void LearnInterval(const std::vector<std::string>& watched);
  void Report(ServerState state, const std::string& detail);
  void ReportInstances(const FleetRound& round, const std::vector<std::string>& watched);

  PrometheusClient client;
  std::string shownUrl;
  std::string selector;
  int64_t intervalMilliseconds = unknownIntervalMilliseconds;
  bool intervalLearnt = false; // asked for again after a failed round
  ServerState state = ServerState::Unknown;
  ServerState roundState = ServerState::Unknown;
  std::string roundDetail;
  std::set<std::string> silent; // watched instances reported without readings
};
