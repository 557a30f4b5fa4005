#pragma once

// A value that is only reached with its mutex held, so that what a lock
// guards is written in the type rather than in a comment:
//
//   Guarded<std::vector<int32>> queued;
//   queued.Lock()->push_back(window);
//   if (auto frames = queued.Lock(); !frames->empty()) ...

#include <mutex>
#include <shared_mutex>
#include <utility>

template <typename T, typename Mutex = std::mutex>
class Guarded {
public:
  // The value with the mutex held until this goes; a condition variable
  // waits on Lock().
  class Access {
  public:
    Access(Mutex& mutex, T& value) : lock(mutex), value(&value) {}
    T* operator->() const { return value; }
    T& operator*() const { return *value; }
    std::unique_lock<Mutex>& Lock() { return lock; }

  private:
    std::unique_lock<Mutex> lock;
    T* value;
  };

  template <typename... Args>
  explicit Guarded(Args&&... args) : value(std::forward<Args>(args)...)
  {
  }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  Access Lock() { return Access(mutex, value); }

  // A shared mutex's value, read by any number of threads at once.
  class SharedAccess {
  public:
    SharedAccess(Mutex& mutex, const T& value) : lock(mutex), value(&value) {}
    const T* operator->() const { return value; }
    const T& operator*() const { return *value; }

  private:
    std::shared_lock<Mutex> lock;
    const T* value;
  };
  SharedAccess LockShared() { return SharedAccess(mutex, value); }

private:
  Mutex mutex;
  T value;
};
