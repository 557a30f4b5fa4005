#pragma once

// A handler with a thread and a queue of its own. Run starts the thread,
// which takes the queued messages one by one, oldest first, and hands each
// to its handler with the looper locked. Any thread may post.
//
// Threads and the lock. The looper's lock is recursive for its holder. The
// loop holds it while it handles a message, and while it calls the
// NextDeadline and DeadlineReached hooks; it does not hold it while it
// waits. Other threads lock the looper to touch it (its handlers, and for a
// subclass its state) while the loop is not using it. A pointer to a looper
// is safe to use only while the looper cannot quit: from its own thread, or
// with it locked. A thread that may race with the looper's quitting locks it
// through a BMessenger (LockTarget) or a handler (LockLooper) instead.
//
// Quitting. Quit from the looper's own thread (in a hook or while handling a
// message) ends the loop once the current hook returns, and the thread then
// deletes the looper, holding its lock, and ends; so a looper that runs is
// made with new. Quit from another thread
// follows the same rule as everywhere else: lock the looper first. Quit then
// releases that lock, waits until the thread has deleted the looper and
// ended, and returns; the looper pointer is dangling from then on. Quit on a
// looper that never ran deletes it at once. Messages still queued when the
// looper goes are deleted unhandled; a sender waiting for a reply to one of
// them gets B_NO_REPLY.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Handler.h"
#include "Message.h"
#include "SupportDefs.h"

class LooperPort;
struct Envelope;

class BLooper : public BHandler {
public:
  // The looper starts unlocked, with no thread; its handlers are itself.
  explicit BLooper(const char* name = nullptr);
  // Deleting a looper whose thread runs, other than by Quit, stops the
  // program; delete directly only a looper that never ran and that no other
  // thread uses.
  ~BLooper() override;

  // Starts the looper's thread and returns its id once it runs; B_BUSY when
  // the looper already runs, another negative status when no thread can be
  // started.
  virtual thread_id Run();
  // See "Quitting" above.
  virtual void Quit();
  // Asked, in the looper's thread, when B_QUIT_REQUESTED reaches the looper
  // itself: true lets it quit. The default agrees.
  virtual bool QuitRequested();

  // Queue a copy of the message (or a new one with that code) for handler,
  // which must belong to this looper (B_MISMATCHED_VALUES otherwise); null
  // means the looper itself. Replies go to replyTo, which may belong to any
  // looper. B_BAD_PORT_ID once the looper is quitting; B_BAD_VALUE for a
  // null message. Any thread.
  [[nodiscard]] status_t PostMessage(uint32 command);
  [[nodiscard]] status_t PostMessage(const BMessage* message, BHandler* handler = nullptr,
                                     BHandler* replyTo = nullptr);

  // Hands a message to its handler; called by the loop with the looper
  // locked. The default answers B_QUIT_REQUESTED to the looper itself: it
  // asks QuitRequested, replies B_REPLY with the bool "result" when the
  // sender wants a reply, and quits if it agreed. Everything else goes to the
  // handler's MessageReceived. An override calls it for what it does not
  // handle itself.
  virtual void DispatchMessage(BMessage* message, BHandler* handler);
  // The message being handled, null between messages. Looper thread, or
  // with the looper locked.
  BMessage* CurrentMessage() const { return currentMessage.load(); }
  // Takes the message being handled away from the loop, which then neither
  // deletes it nor shows it as CurrentMessage; null between messages. Looper
  // thread only.
  std::unique_ptr<BMessage> DetachCurrentMessage();
  // Whether a message waits in the queue. Any thread.
  bool IsMessageWaiting() const;

  // Handlers. With the looper locked or from its thread (these lock it
  // themselves too). AddHandler leaves a handler that belongs to another
  // looper where it is. RemoveHandler cannot remove the looper itself; it
  // closes the chain of next handlers over the removed one.
  void AddHandler(BHandler* handler);
  bool RemoveHandler(BHandler* handler);
  int32 CountHandlers() const;
  // Index 0 is the looper itself. Null past the end.
  BHandler* HandlerAt(int32 index) const;
  int32 IndexOf(const BHandler* handler) const;

  // The lock. Lock fails once the looper is being deleted; calling it on a
  // deleted looper is undefined, see above. LockWithTimeout takes
  // B_INFINITE_TIMEOUT; B_TIMED_OUT.
  bool Lock();
  void Unlock();
  [[nodiscard]] status_t LockWithTimeout(bigtime_t timeout);
  // Whether the calling thread holds the lock.
  bool IsLocked() const;
  // Any thread: who holds the lock (B_BAD_THREAD_ID when free) and how many
  // levels deep.
  thread_id LockingThread() const;
  int32 CountLocks() const;

  // The thread that runs the loop, B_BAD_THREAD_ID before Run. Any thread.
  thread_id Thread() const;

protected:
  // Hooks of the loop, for a looper that waits on more than its queue.
  //
  // Each turn the loop waits in WaitForWork (unlocked), then, holding the
  // lock, calls DeadlineReached if NextDeadline has passed, handles the
  // oldest queued message if there is one, and asks NextDeadline for the
  // next wait. So a deadline is met between any two messages, however full
  // the queue.

  // The absolute time (system_time() clock, microseconds) at which the loop
  // should call DeadlineReached, or B_INFINITE_TIMEOUT for none (the
  // default). Asked again after every message, so a change made while
  // handling one counts at once; after a change made from another thread
  // (with the looper locked), call WakeUp. A periodic deadline advances from
  // the last one, not from now, so that it does not drift.
  virtual bigtime_t NextDeadline();
  // Called once the deadline has passed. The default does nothing.
  virtual void DeadlineReached();
  // Blocks until a message waits, WakeUp is called or deadline passes; it
  // must return at once when a message already waits. Called every turn,
  // even then, so that an override can serve another source of events
  // (without blocking) between any two messages. The default sleeps on the
  // queue's condition variable. An override that sleeps on something else
  // sets a wake hook to be woken by posts.
  virtual void WaitForWork(bigtime_t deadline);
  // Makes the loop's current or next WaitForWork return. Any thread.
  void WakeUp();
  // hook runs on every post to this looper and every WakeUp, in the posting
  // thread with the queue's mutex held, besides waking the default
  // WaitForWork. It must be quick, and must neither post nor take a
  // looper's lock. It may run at any time until BLooper's destructor, so a
  // subclass whose hook uses its own members clears it (null) at the start
  // of its destructor.
  void SetWakeHook(std::function<void()> hook);

  // For a looper without a thread of its own (the application): runs the
  // loop in the calling thread until EndLoop. Such a looper overrides Run
  // and Quit, since BLooper's start a thread and delete a looper that has
  // none.
  void RunLoop();
  // Ends the loop once the current hook returns. Loop thread only.
  void EndLoop();
  // Puts a message before everything queued. Any thread.
  [[nodiscard]] status_t PostMessageFirst(uint32 command);

private:
  friend class HandlerRegistry;

  void ThreadMain();
  // Deletes this looper with its lock held, as every deletion does, so that
  // a thread waiting for the lock learns that the looper is gone.
  void DeleteLocked();
  void Handle(Envelope& envelope);

  const std::shared_ptr<LooperPort> port;
  std::vector<BHandler*> handlers;      // guarded by the looper's lock
  std::unique_ptr<BMessage> current;    // loop thread only
  std::atomic<BMessage*> currentMessage{nullptr};
  std::atomic<bool> loopEnded{false};
};
