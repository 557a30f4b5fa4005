#pragma once

// Something that sends a message to a target when it is used: a button, a
// menu item. The invoker owns its message and sends a copy each time.

#include <memory>

#include "Message.h"
#include "Messenger.h"

class BHandler;
class BLooper;

class BInvoker {
public:
  BInvoker();
  // Takes message (which may be null).
  BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
  virtual ~BInvoker();
  BInvoker(const BInvoker&) = delete;
  BInvoker& operator=(const BInvoker&) = delete;

  // Takes message, deleting the one before; null leaves none.
  virtual status_t SetMessage(BMessage* message);
  BMessage* Message() const { return message.get(); }
  // The message's code, 0 without one.
  uint32 Command() const { return message != nullptr ? message->what : 0; }

  // The handler (or looper, when handler is null) that gets the messages.
  // Fails as BMessenger does, leaving no target; both null clears it.
  virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
  status_t SetTarget(BMessenger messenger);
  // Null when there is none, or it has gone.
  BHandler* Target(BLooper** looper = nullptr) const;
  BMessenger Messenger() const { return messenger; }

  // Sends a copy of message (or of the invoker's own one) to the target, or
  // to the default target when none was set. B_BAD_VALUE without a
  // message, B_BAD_PORT_ID when the target is gone, B_BAD_HANDLER without
  // one.
  virtual status_t Invoke(const BMessage* message = nullptr);

protected:
  // Where messages go when no target was set: nowhere, unless a subclass
  // says so (a control's window). Asked at each Invoke.
  virtual BMessenger DefaultTarget() const;

private:
  std::unique_ptr<BMessage> message;
  BMessenger messenger;
  bool targetSet = false;
};
