// A local Prometheus for the end-to-end scripts, until it is sent SIGTERM
// or SIGINT:
//   local_prometheus
// One node exporter over a fake machine of four processors, one of them
// busy, scraped every second as instance "fake". Writes "url URL" on
// standard output once the processor use can be read; exits 77 when
// Prometheus or the node exporter is not installed, 1 when they would not
// start.

#include <FleetPoller.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "FakeMachine.h"
#include "LocalPrometheus.h"

int main()
{
  if (const std::string missing = LocalPrometheus::Missing(); !missing.empty()) {
    std::printf("SKIP: %s is not installed\n", missing.c_str());
    return 77;
  }
  // Blocked before any thread starts, so that every thread leaves them to
  // the wait below.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  LocalPrometheus local;
  FakeMachine fake(local.Folder() + "/fake", 4, 1);
  const int port = local.StartExporter(fake.Procfs(), fake.Sysfs());
  if (port == 0 || !local.StartServer({{"fake", port}}, "1s")
      || !local.WaitForSamples(FleetPoller::CpuQuery(1000, ""), 1, std::chrono::seconds(60))) {
    std::fprintf(stderr, "local_prometheus: Prometheus or its exporter did not start\n");
    return 1;
  }
  std::printf("url %s\n", local.Url().c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&ending, &signal);
  return 0;
}
