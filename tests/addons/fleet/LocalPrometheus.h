#pragma once

// A Prometheus server and node exporters of a test's own: Debian's
// prometheus and prometheus-node-exporter, on loopback ports picked free,
// with their storage and configuration in a scratch folder. Every process
// is ended by its id when the object goes, and the folder removed.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <QueryReply.h>

class LocalPrometheus {
public:
  struct Target {
    std::string instance; // the instance label it is scraped under
    int port;             // the exporter's
    std::string job = "node";
  };

  // Empty when both programs are installed; else which one is not.
  static std::string Missing();

  LocalPrometheus();
  ~LocalPrometheus();
  LocalPrometheus(const LocalPrometheus&) = delete;
  LocalPrometheus& operator=(const LocalPrometheus&) = delete;

  const std::string& Folder() const { return folder; }

  // A node exporter with only its processor, memory and host name
  // collectors, over
  // procfs (this machine's by default); its port once it answers, 0 when it
  // would not start.
  int StartExporter(const std::string& procfs = "/proc", const std::string& sysfs = "/sys");
  // Ends the exporter on port and waits for it.
  void StopExporter(int port);

  // The server, scraping targets every interval; false when it would not
  // start. Waits until it is ready, not for its first scrapes.
  bool StartServer(const std::vector<Target>& targets, const std::string& interval = "1s");
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(serverPort); }

  // The samples of promql by instance, evaluated now; nullopt when the
  // server did not answer.
  std::optional<std::map<std::string, double>> Query(const std::string& promql) const;

  // Waits until promql gives count samples, for at most timeout.
  bool WaitForSamples(const std::string& promql, size_t count, std::chrono::seconds timeout) const;

private:
  // Starts arguments with its output in log, on a free port that
  // arguments name as "{port}", and waits for path to answer there; the
  // port, or 0 after a few tries.
  int Start(std::vector<std::string> arguments, const std::string& log, const std::string& path);

  std::string folder;
  std::map<int, pid_t> processes; // by port
  int serverPort = 0;
};
