#pragma once

// Waiting in tests for what other threads do: state changes under one mutex
// and wakes the waiters, and every wait has a bound, so that a fault fails
// the test instead of hanging it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class Waiter {
public:
  static constexpr std::chrono::seconds patience{30};

  // Runs change and wakes every waiter with the mutex held: a waiter that
  // sees the change may destroy the waiter at once.
  template <typename Change>
  void Update(Change change)
  {
    std::scoped_lock lock(mutex);
    change();
    changed.notify_all();
  }

  // Waits until done() holds; false when it still does not after patience.
  template <typename Done>
  [[nodiscard]] bool WaitUntil(Done done)
  {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, patience, done);
  }

  // Reads with the mutex held.
  template <typename Read>
  auto Get(Read read)
  {
    std::scoped_lock lock(mutex);
    return read();
  }

  // For a condition that nothing announces: looks again every millisecond;
  // false when it still does not hold after patience.
  template <typename Done>
  [[nodiscard]] static bool PollUntil(Done done)
  {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

private:
  std::mutex mutex; // guards whatever the test's changes touch
  std::condition_variable changed;
};
