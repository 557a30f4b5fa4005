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

#include <FleetSettings.h>
#include <QueryReply.h>

class LocalPrometheus {
public:
  struct Target {
    std::string instance; // the instance label it is scraped under
    int port;             // the exporter's
    std::string job = "node";
  };

  // A user the server asks to sign in, over TLS with a certificate of its
  // own for 127.0.0.1.
  struct Guard {
    std::string username;
    std::string password;
  };

  // Empty when both programs (and, to guard a server, openssl) are
  // installed; else which one is not.
  static std::string Missing(bool guarded = false);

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

  // The server, scraping targets every interval, guarded when guard is
  // given; false when it would not start. Waits until it is ready, not for
  // its first scrapes.
  bool StartServer(const std::vector<Target>& targets, const std::string& interval = "1s",
                   const std::optional<Guard>& guard = std::nullopt);
  std::string Url() const { return ServerAt(serverPort).url; }
  // The settings that reach the server, signed in where it is guarded.
  FleetSettings Server() const { return ServerAt(serverPort); }
  // The certificate of a guarded server, which is its own authority.
  std::string Certificate() const { return folder + "/server.crt"; }

  // The samples of promql by instance, evaluated now; nullopt when the
  // server did not answer.
  std::optional<std::map<std::string, double>> Query(const std::string& promql) const;

  // Waits until promql gives count samples, for at most timeout.
  bool WaitForSamples(const std::string& promql, size_t count, std::chrono::seconds timeout) const;

private:
  // Starts arguments with its output in log, on a free port that
  // arguments name as "{port}", and waits for path to answer there; the
  // port, or 0 after a few tries.
  int Start(std::vector<std::string> arguments, const std::string& log, const std::string& path,
            bool server);
  FleetSettings ServerAt(int port) const;
  // Writes the certificate, its key and the web settings that guard the
  // server; false when openssl fails.
  bool WriteGuard(const Guard& guard) const;

  std::string folder;
  std::map<int, pid_t> processes; // by port
  int serverPort = 0;
  std::optional<Guard> guard;
};
