#pragma once

// Runs a call that might hang (an open of a FIFO waits for a writer for
// good) in a child process, so that a test fails instead of hanging.

#include <chrono>
#include <functional>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// True when call returned true within seconds; the child is ended otherwise.
inline bool FinishesWithin(double seconds, const std::function<bool()>& call)
{
  const pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0)
    _exit(call() ? 0 : 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      (void)waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
