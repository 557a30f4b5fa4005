#pragma once

// A recursive lock that knows its holder: the thread that holds it may take
// it again, and must release it as often as it took it.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "SupportDefs.h"

class BLocker {
public:
  explicit BLocker(const char* name = nullptr);
  BLocker(const BLocker&) = delete;
  BLocker& operator=(const BLocker&) = delete;

  // Blocks until the calling thread holds the lock. Always true.
  bool Lock();
  // Takes the lock unless another thread holds it for longer than timeout
  // microseconds; B_TIMED_OUT then.
  status_t LockWithTimeout(bigtime_t timeout);
  // Releases one level; the caller must hold the lock.
  void Unlock();

  // True when the calling thread holds the lock.
  bool IsLocked() const;
  // Levels held by the calling thread; 0 for any other thread.
  int32 CountLocks() const;
  const char* Name() const { return name; }

private:
  const char* name;
  // A plain mutex and a condition rather than a recursive timed mutex: the
  // timed lock of the latter is invisible to ThreadSanitizer.
  mutable std::mutex state;       // guards holder and depth
  std::condition_variable released;
  std::thread::id holder;         // no thread while depth is 0
  int32 depth = 0;
};

// Holds a BLocker for a scope.
class BAutolock {
public:
  explicit BAutolock(BLocker& locker) : locker(locker) { locker.Lock(); }
  explicit BAutolock(BLocker* locker) : BAutolock(*locker) {}
  ~BAutolock() { locker.Unlock(); }
  BAutolock(const BAutolock&) = delete;
  BAutolock& operator=(const BAutolock&) = delete;
  bool IsLocked() const { return true; }

private:
  BLocker& locker;
};
