#pragma once

// A fake Prometheus server for the tests: the API the fleet add-on asks,
// over FakeHttpServer, answering from readings the test sets and changes,
// or failing in the way the test asks.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "FakeHttpServer.h"

class FakeFleet {
public:
  struct Machine {
    std::string cpu;    // the sample texts, as Prometheus writes them
    std::string memory; // no sample when empty: the machine is down
    std::string nodename = {}; // its host name; none when empty
  };

  FakeFleet() : server([this](const FakeHttpServer::Request& request) { return Answer(request); }) {}

  std::string Url() const { return server.Url(); }
  const FakeHttpServer& Server() const { return server; }

  void Set(const std::string& instance, Machine machine)
  {
    std::scoped_lock hold(lock);
    machines[instance] = std::move(machine);
  }
  void Remove(const std::string& instance)
  {
    std::scoped_lock hold(lock);
    machines.erase(instance);
  }
  // Every reply from now on, instead of the API's own.
  void Reply(FakeHttpServer::Reply reply)
  {
    std::scoped_lock hold(lock);
    failure = std::move(reply);
    failing = true;
  }
  void Recover()
  {
    std::scoped_lock hold(lock);
    failing = false;
  }
  // Every reply to the list of targets, instead of the list.
  void FailTargets(FakeHttpServer::Reply reply)
  {
    std::scoped_lock hold(lock);
    targetsFailure = std::move(reply);
  }
  void SetInterval(const std::string& interval)
  {
    std::scoped_lock hold(lock);
    scrapeInterval = interval;
  }

private:
  FakeHttpServer::Reply Answer(const FakeHttpServer::Request& request)
  {
    std::scoped_lock hold(lock);
    if (failing)
      return failure;
    if (request.target.starts_with("/api/v1/targets")) {
      if (targetsFailure)
        return *targetsFailure;
      std::string targets;
      for (const auto& [instance, machine] : machines)
        targets += std::string(targets.empty() ? "" : ",") + R"({"labels":{"instance":")" + instance
                   + R"(","job":"node"},"scrapeInterval":")" + scrapeInterval + "\"}";
      return {.body = R"({"status":"success","data":{"activeTargets":[)" + targets + "]}}"};
    }
    const std::string promql = FakeHttpServer::PromQL(request.target);
    const bool listing = promql.find("node_uname_info") != std::string::npos;
    const bool cpu = !listing && promql.find("node_cpu") != std::string::npos;
    const bool memory = promql.find("MemAvailable") != std::string::npos;
    std::string result;
    for (const auto& [instance, machine] : machines) {
      const std::string& value = cpu ? machine.cpu : memory ? machine.memory : one;
      if (value.empty())
        continue;
      result += std::string(result.empty() ? "" : ",") + R"({"metric":{"instance":")" + instance
                + (listing && !machine.nodename.empty() ? R"(","nodename":")" + machine.nodename : "")
                + R"("},"value":[1700000000,")" + value + "\"]}";
    }
    return {.body = R"({"status":"success","data":{"resultType":"vector","result":[)" + result + "]}}"};
  }

  const std::string one = "1";
  std::mutex lock; // guards all below
  std::map<std::string, Machine> machines;
  std::string scrapeInterval = "100ms";
  FakeHttpServer::Reply failure;
  bool failing = false;
  std::optional<FakeHttpServer::Reply> targetsFailure;
  FakeHttpServer server; // last: it calls Answer until it is gone
};
