#pragma once

// One value handed from the thread that ends something to the thread that
// waits for it: the first Finish counts, Wait blocks until it came.

#include <condition_variable>
#include <mutex>

template <typename T>
class Rendezvous {
public:
  void Finish(T result)
  {
    std::scoped_lock guard(lock);
    if (done)
      return;
    done = true;
    value = result;
    finished.notify_all();
  }
  T Wait()
  {
    std::unique_lock guard(lock);
    finished.wait(guard, [this] { return done; });
    return value;
  }

private:
  std::mutex lock; // guards done and value
  std::condition_variable finished;
  bool done = false;
  T value{};
};
