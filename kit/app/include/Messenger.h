#pragma once

// The address of a handler, valid from any thread for as long as the handler
// belongs to a looper. A messenger never holds a pointer to its target: it
// names the handler by its identity, and every call finds it afresh, so a
// messenger whose target has gone fails with B_BAD_PORT_ID. Messengers are
// small values; copy them freely.

#include "AppDefs.h"
#include "SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
  // Targets nothing.
  BMessenger() = default;
  // Targets handler, or looper itself when handler is null. result gets
  // B_BAD_VALUE when both are null, B_BAD_HANDLER when handler belongs to no
  // looper, B_MISMATCHED_VALUES when it belongs to another one than looper;
  // the messenger then targets nothing.
  explicit BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
                      status_t* result = nullptr);

  // Whether the target still belongs to a looper that takes messages.
  bool IsValid() const;
  // The target and its looper, null when gone. The pointers may go stale at
  // once unless that looper is locked: see LockTarget.
  BHandler* Target(BLooper** looper) const;
  // Locks the target's looper, safely even while it is quitting: false
  // (B_BAD_PORT_ID) when it is gone, B_TIMED_OUT.
  bool LockTarget() const;
  [[nodiscard]] status_t LockTargetWithTimeout(bigtime_t timeout) const;

  // Queue a copy of the message (or a new one with that code) for the
  // target; replies go to replyTo. B_BAD_PORT_ID when the target is gone.
  [[nodiscard]] status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
  [[nodiscard]] status_t SendMessage(const BMessage* message, BHandler* replyTo = nullptr) const;
  // Queue a copy and wait up to timeout microseconds for the reply, which
  // replaces *reply. A target that deletes the message unanswered (or whose
  // looper quits first) replies B_NO_REPLY. B_TIMED_OUT; B_WOULD_BLOCK when
  // the calling thread is the target's looper thread or holds its lock,
  // instead of waiting for itself forever. Two loopers that wait on each
  // other this way still deadlock: give one a timeout, or post.
  [[nodiscard]] status_t SendMessage(uint32 command, BMessage* reply) const;
  [[nodiscard]] status_t SendMessage(const BMessage* message, BMessage* reply,
                                     bigtime_t timeout = B_INFINITE_TIMEOUT) const;

  bool operator==(const BMessenger& other) const { return token == other.token; }
  bool operator<(const BMessenger& other) const { return token < other.token; }

private:
  friend class BMessage;
  friend class HandlerRegistry;

  int64 token = 0; // the target's identity; 0 for none
};
