#pragma once

// Requests to a Prometheus server's HTTP API over libcurl, each bounded in
// time (300 ms to connect, 500 ms in all) and in the size of its reply, so
// that a server that is gone, slow or hostile costs at most half a second.
// One client belongs to one thread; it keeps its connection between requests.

#include <memory>
#include <string>
#include <string_view>

#include "FleetSettings.h"

struct HttpReply {
  enum class Outcome {
    Answered,   // a whole body with status 200
    NoAnswer,   // no connection, or no whole reply in time
    HttpStatus, // an answer with another status
    TooLarge,   // a body larger than largestBody
  };
  Outcome outcome = Outcome::NoAnswer;
  std::string body;   // only when Answered
  std::string detail; // for a message: libcurl's reason or the status; never the token
};

class PrometheusClient {
public:
  static constexpr long connectMilliseconds = 300;
  static constexpr long requestMilliseconds = 500;
  // Ample for the replies for a few thousand machines.
  static constexpr size_t largestBody = 4 * 1024 * 1024;

  explicit PrometheusClient(const FleetSettings& settings);
  ~PrometheusClient();
  PrometheusClient(const PrometheusClient&) = delete;
  PrometheusClient& operator=(const PrometheusClient&) = delete;

  // GET of path (such as "/api/v1/targets?state=active") under the server's
  // address.
  HttpReply Get(std::string_view path);

  // The instant query promql, evaluated now.
  HttpReply Query(std::string_view promql);

private:
  struct Connection;
  std::unique_ptr<Connection> connection;
  std::string url;
};
