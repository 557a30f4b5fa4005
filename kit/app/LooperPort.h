#pragma once

// The part of a looper that other threads reach and that may outlive the
// looper: its queue, its lock and its thread. A looper owns its port through
// a shared pointer; whoever must touch the port while the looper may be
// deleted (a messenger locking its target, a thread ending its looper, a
// thread waiting for that) keeps a copy. Once closed, the port takes no more
// messages, and the looper is gone or going.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Locker.h"
#include "Message.h"
#include "SupportDefs.h"

// A queued message and the token of the handler it is for.
struct Envelope {
  std::unique_ptr<BMessage> message;
  int64 target = 0;
};

class LooperPort {
public:
  explicit LooperPort(const char* name);
  LooperPort(const LooperPort&) = delete;
  LooperPort& operator=(const LooperPort&) = delete;
  ~LooperPort();

  // Any thread. Queues the message last (or first) and wakes the loop;
  // B_BAD_PORT_ID once the port is closed, the message then deleted.
  [[nodiscard]] status_t Post(Envelope envelope);
  [[nodiscard]] status_t PostFirst(Envelope envelope);
  // The oldest message, or an empty envelope when none waits.
  Envelope Take();
  bool IsMessageWaiting() const;
  // Refuses every later post and hands back what was still queued.
  std::deque<Envelope> Close();
  bool IsClosed() const;

  // Makes Wait return even though nothing was posted. Any thread.
  void Wake();
  // The loop's default sleep: returns once a message waits, Wake was called
  // or the port closed, or at deadline (system_time() clock;
  // B_INFINITE_TIMEOUT for none).
  void Wait(bigtime_t deadline);
  // Called after every post and Wake, in addition to waking Wait, with the
  // queue's mutex held: it must be quick, and must neither post nor take a
  // looper's lock.
  void SetWakeHook(std::function<void()> hook);

  // The looper's recursive lock. Lock fails once the port is closed;
  // LockWithTimeout takes B_INFINITE_TIMEOUT.
  bool Lock();
  [[nodiscard]] status_t LockWithTimeout(bigtime_t timeout);
  void Unlock();
  bool IsLocked() const { return lock.IsLocked(); }
  // Levels the calling thread holds.
  int32 CountOwnLocks() const { return lock.CountLocks(); }
  // The holder and its levels, for any thread to read; B_BAD_THREAD_ID and 0
  // while the lock is free.
  thread_id LockingThread() const { return holder.load(); }
  int32 CountLocks() const { return holderLevels.load(); }

  // The thread that runs the loop: one started by StartThread, or the
  // caller's for a looper that runs in the thread that calls it.
  // B_BAD_THREAD_ID before the loop first runs.
  thread_id LoopThread() const { return loopThread.load(); }
  bool InLoopThread() const;
  void SetLoopThread(thread_id thread) { loopThread.store(thread); }
  // Starts a thread running body and returns its id once it runs; a
  // negative status when no thread can be started.
  thread_id StartThread(std::function<void()> body);
  bool HasOwnThread() const;
  // Called by the looper's thread as its last act on the port: it detaches
  // unless another thread committed to join it.
  void FinishThread();
  // Another thread: returns once the looper's thread has ended. Joins it
  // unless another thread already does.
  void WaitForThread();
  // Commits the calling thread to WaitForThread before the loop is told to
  // end, so that the ending thread does not detach.
  void ClaimJoin();

private:
  mutable std::mutex queueMutex; // guards queue, closed, woken and wakeHook
  std::condition_variable wakeup;
  std::deque<Envelope> queue;
  bool closed = false;
  bool woken = false;
  std::function<void()> wakeHook;

  const std::string lockName; // the locker keeps only a pointer
  BLocker lock;
  std::atomic<thread_id> holder{B_BAD_THREAD_ID};
  std::atomic<int32> holderLevels{0};

  std::atomic<thread_id> loopThread{B_BAD_THREAD_ID};
  mutable std::mutex threadMutex; // guards the members below
  std::condition_variable threadChanged;
  std::thread thread;
  bool ownThread = false;   // StartThread succeeded
  bool joinClaimed = false; // a thread will call WaitForThread
  bool joining = false;     // a thread is inside join()
  bool finished = false;    // the thread called FinishThread
};
