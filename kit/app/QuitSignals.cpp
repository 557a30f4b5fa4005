#include "QuitSignals.h"

#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "AppDefs.h"
#include "HandlerRegistry.h"
#include "Messenger.h"

namespace {

// The quit signals the program was not started with ignored. nohup ignores
// SIGHUP, a shell SIGINT for a job in the background: that choice holds,
// and a blocked signal would be queued for sigwaitinfo despite it.
sigset_t QuitSignalSet()
{
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action;
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
      sigaddset(&set, signal);
  }
  return set;
}

// Ends the process as the signal would have without us.
[[noreturn]] void EndBy(int signal)
{
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Not reached: the default action of all three ends the process.
  std::_Exit(128 + signal);
}

void TakeSignals(sigset_t set)
{
  bool asked = false;
  while (true) {
    siginfo_t info;
    const int signal = sigwaitinfo(&set, &info);
    if (signal < 0)
      continue; // EINTR
    const BMessenger application = HandlerRegistry::Get().Application();
    if (asked || application.SendMessage(B_QUIT_REQUESTED) != B_OK)
      EndBy(signal);
    asked = true;
  }
}

} // namespace

status_t quit_on_signals()
{
  static std::once_flag started;
  status_t status = B_OK;
  std::call_once(started, [&status] {
    const sigset_t set = QuitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
      // Lives as long as the process: it only ever waits for a signal.
      std::thread(TakeSignals, set).detach();
    } catch (const std::system_error&) {
      pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      status = B_ERROR;
    }
  });
  return status;
}
