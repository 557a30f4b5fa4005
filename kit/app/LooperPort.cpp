/*
 * Carries messages from any thread to one loop and governs that loop's lock, start and end.
 * Posting pushes an envelope under the queue's mutex and wakes Wait, after which Take finds it;
 * closing makes posts and locks fail and gives back the remainder. The thread's start and end use
 * a second mutex, so joining does not hold up posting. A thread that means to join must claim it
 * before the loop is told to end, since the ending thread otherwise detaches itself.
 */
#include "LooperPort.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "AppDefs.h"
#include "SystemInfo.h"
#include "ThreadId.h"

LooperPort::LooperPort(const char* name)
    : lockName(name != nullptr ? name : ""), lock(lockName.c_str())
{
}

LooperPort::~LooperPort() = default;

status_t LooperPort::Post(Envelope envelope)
{
  std::scoped_lock guard(queueMutex);
  if (closed)
    return B_BAD_PORT_ID;
  queue.push_back(std::move(envelope));
  wakeup.notify_one();
  if (wakeHook)
    wakeHook();
  return B_OK;
}

status_t LooperPort::PostFirst(Envelope envelope)
{
  std::scoped_lock guard(queueMutex);
  if (closed)
    return B_BAD_PORT_ID;
  queue.push_front(std::move(envelope));
  wakeup.notify_one();
  if (wakeHook)
    wakeHook();
  return B_OK;
}

Envelope LooperPort::Take()
{
  std::scoped_lock guard(queueMutex);
  if (queue.empty())
    return {};
  Envelope next = std::move(queue.front());
  queue.pop_front();
  return next;
}

bool LooperPort::IsMessageWaiting() const
{
  std::scoped_lock guard(queueMutex);
  return !queue.empty();
}

std::deque<Envelope> LooperPort::Close()
{
  std::scoped_lock guard(queueMutex);
  closed = true;
  wakeHook = nullptr;
  wakeup.notify_all();
  // Emptied by swap, so the leftover messages are destroyed by the caller and not under the mutex;
  // destroying one can answer a sender that still waits.
  std::deque<Envelope> left;
  left.swap(queue);
  return left;
}

bool LooperPort::IsClosed() const
{
  std::scoped_lock guard(queueMutex);
  return closed;
}

void LooperPort::Wake()
{
  std::scoped_lock guard(queueMutex);
  // Kept as a flag, so a Wake that comes before Wait is not lost: the next Wait returns at once
  // and clears it.
  woken = true;
  wakeup.notify_one();
  if (wakeHook)
    wakeHook();
}

void LooperPort::Wait(bigtime_t deadline)
{
  std::unique_lock guard(queueMutex);
  const auto ready = [this] { return !queue.empty() || woken || closed; };
  if (deadline == B_INFINITE_TIMEOUT) {
    wakeup.wait(guard, ready);
  } else {
    // Converted through the distance from now, so that the deadline stays on
    // system_time()'s clock; a distant one is cut to a day, after which the
    // loop asks again.
    constexpr bigtime_t longest = bigtime_t(24) * 3600 * 1'000'000;
    const bigtime_t remaining = std::min(deadline - system_time(), longest);
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(remaining);
    wakeup.wait_until(guard, until, ready);
  }
  woken = false;
}

void LooperPort::SetWakeHook(std::function<void()> hook)
{
  std::scoped_lock guard(queueMutex);
  wakeHook = closed ? nullptr : std::move(hook);
}

bool LooperPort::Lock()
{
  lock.Lock();
  holder.store(CurrentThreadId());
  holderLevels.store(lock.CountLocks());
  if (!IsClosed())
    return true;
  Unlock();
  return false;
}

status_t LooperPort::LockWithTimeout(bigtime_t timeout)
{
  if (timeout == B_INFINITE_TIMEOUT)
    return Lock() ? B_OK : B_BAD_PORT_ID;
  if (status_t status = lock.LockWithTimeout(timeout); status != B_OK)
    return status;
  holder.store(CurrentThreadId());
  holderLevels.store(lock.CountLocks());
  if (!IsClosed())
    return B_OK;
  Unlock();
  return B_BAD_PORT_ID;
}

void LooperPort::Unlock()
{
  // A thread that does not hold the lock leaves the bookkeeping alone and
  // is stopped by the locker.
  if (const int32 levels = lock.CountLocks(); levels > 0) {
    // Lowered while the lock is still held; after the release another thread may have stored
    // itself as holder, and this would overwrite it.
    holderLevels.store(levels - 1);
    if (levels == 1)
      holder.store(B_BAD_THREAD_ID);
  }
  lock.Unlock();
}

bool LooperPort::InLoopThread() const { return loopThread.load() == CurrentThreadId(); }

thread_id LooperPort::StartThread(std::function<void()> body)
{
  std::unique_lock guard(threadMutex);
  if (ownThread || loopThread.load() != B_BAD_THREAD_ID)
    return B_BUSY;
  try {
    // The new thread blocks on threadMutex until the wait below releases it, so thread and
    // ownThread are set before body runs and FinishThread has something to detach.
    thread = std::thread([this, body = std::move(body)] {
      {
        std::scoped_lock started(threadMutex);
        loopThread.store(CurrentThreadId());
        threadChanged.notify_all();
      }
      body();
    });
  } catch (const std::system_error& error) {
    return status_from_errno(error.code().value());
  }
  ownThread = true;
  threadChanged.wait(guard, [this] { return loopThread.load() != B_BAD_THREAD_ID; });
  return loopThread.load();
}

bool LooperPort::HasOwnThread() const
{
  std::scoped_lock guard(threadMutex);
  return ownThread;
}

void LooperPort::FinishThread()
{
  std::scoped_lock guard(threadMutex);
  finished = true;
  if (!joinClaimed)
    thread.detach();
  threadChanged.notify_all();
}

void LooperPort::ClaimJoin()
{
  std::scoped_lock guard(threadMutex);
  joinClaimed = true;
}

void LooperPort::WaitForThread()
{
  std::unique_lock guard(threadMutex);
  if (!joinClaimed || joining || !thread.joinable()) {
    threadChanged.wait(guard, [this] { return finished && !joining; });
    return;
  }
  // Set before the mutex is released, so a second caller waits instead of joining twice. The mutex
  // must be free during the join, because the ending thread takes it in FinishThread.
  joining = true;
  guard.unlock();
  thread.join();
  guard.lock();
  joining = false;
  threadChanged.notify_all();
}
