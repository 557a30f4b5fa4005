#include "Locker.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

BLocker::BLocker(const char* name) : name(name != nullptr ? name : "") {}

bool BLocker::Lock()
{
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(state);
  released.wait(lock, [&] { return depth == 0 || holder == self; });
  holder = self;
  ++depth;
  return true;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
  // Beyond a century the wait is as good as endless, and the deadline
  // would overflow the clock.
  constexpr bigtime_t kEndless = bigtime_t{100} * 365 * 24 * 3600 * 1'000'000;
  if (timeout >= kEndless)
    return Lock() ? B_OK : B_ERROR;
  const std::thread::id self = std::this_thread::get_id();
  const auto deadline =
    std::chrono::steady_clock::now() + std::chrono::microseconds(timeout < 0 ? 0 : timeout);
  std::unique_lock lock(state);
  if (!released.wait_until(lock, deadline, [&] { return depth == 0 || holder == self; }))
    return B_TIMED_OUT;
  holder = self;
  ++depth;
  return B_OK;
}

void BLocker::Unlock()
{
  std::unique_lock lock(state);
  if (depth == 0 || holder != std::this_thread::get_id()) {
    std::fprintf(stderr, "BLocker \"%s\": Unlock by a thread that does not hold it\n", name);
    std::abort();
  }
  if (--depth > 0)
    return;
  holder = std::thread::id();
  // Notified with the state held: once another thread has the lock it may
  // delete the locker, and this thread must not touch it any more.
  released.notify_one();
}

bool BLocker::IsLocked() const
{
  std::scoped_lock lock(state);
  return depth > 0 && holder == std::this_thread::get_id();
}

int32 BLocker::CountLocks() const
{
  std::scoped_lock lock(state);
  return holder == std::this_thread::get_id() ? depth : 0;
}
