#pragma once

// Remembers one thread (the display thread) so that calls that belong to it
// can be checked. Safe to query from any thread.

#include <atomic>
#include <thread>

class ThreadCheck {
public:
  // The calling thread becomes the one.
  void Record() { thread.store(std::this_thread::get_id()); }
  // No thread is the one any more.
  void Forget() { thread.store(std::thread::id()); }
  bool IsCurrent() const { return thread.load() == std::this_thread::get_id(); }
  // Stops the program, naming the call, unless the caller is the one: a call
  // on the wrong thread would corrupt the display library's state.
  void Require(const char* call) const;

private:
  std::atomic<std::thread::id> thread;
};
