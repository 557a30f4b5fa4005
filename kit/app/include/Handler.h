#pragma once

// An object that handles messages. A handler belongs to at most one looper,
// whose thread calls its hooks; everything about its looper and its chain of
// next handlers may be used only from that thread or with that looper
// locked. Every handler has a process-wide identity that messengers use, so
// a messenger whose handler is gone fails instead of reaching freed memory.

#include "String.h"
#include "SupportDefs.h"

class BLooper;
class BMessage;

class BHandler {
public:
  explicit BHandler(const char* name = nullptr);
  // Leaves the looper it belongs to; delete a handler with that looper
  // locked or from its thread, or after RemoveHandler.
  virtual ~BHandler();
  BHandler(const BHandler&) = delete;
  BHandler& operator=(const BHandler&) = delete;

  // The hook for each message the looper hands to this handler. The default
  // passes the message on to the next handler; at the end of the chain a
  // message whose sender wants a reply gets B_MESSAGE_NOT_UNDERSTOOD, any
  // other is dropped.
  virtual void MessageReceived(BMessage* message);

  // Null while the handler belongs to no looper.
  BLooper* Looper() const { return looper; }

  void SetName(const char* newName) { name.SetTo(newName); }
  const char* Name() const { return name.String(); }

  // The handler that gets the messages this one does not handle; a looper
  // makes itself the next handler of each handler it takes. next must be
  // null or belong to the same looper, and must not lead back to this
  // handler: either mistake stops the program.
  void SetNextHandler(BHandler* next);
  BHandler* NextHandler() const { return nextHandler; }

  // Lock the looper this handler belongs to from any thread, safely even
  // while the looper may be quitting: false (B_BAD_PORT_ID) when the handler
  // has no looper or it went while the lock was awaited, B_TIMED_OUT.
  bool LockLooper();
  [[nodiscard]] status_t LockLooperWithTimeout(bigtime_t timeout);
  // The caller must hold the lock.
  void UnlockLooper();

private:
  friend class BLooper;
  friend class BMessage;
  friend class BMessenger;

  const int64 token;
  BString name;
  BLooper* looper = nullptr;
  BHandler* nextHandler = nullptr;
};
