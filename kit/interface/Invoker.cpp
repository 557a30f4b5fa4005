/*
 * Pairs a message it owns with a target and sends the one to the other. targetSet decides whether
 * Invoke uses the stored messenger or asks DefaultTarget.
 */
#include "Invoker.h"

#include "Handler.h"
#include "Looper.h"

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : message(message)
{
  if (handler != nullptr || looper != nullptr)
    (void)SetTarget(handler, looper);
}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* newMessage)
{
  // Takes ownership of the new message and deletes the one held before; null leaves none.
  message.reset(newMessage);
  return B_OK;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
  if (handler == nullptr && looper == nullptr) {
    messenger = BMessenger();
    targetSet = false;
    return B_OK;
  }
  status_t result = B_OK;
  messenger = BMessenger(handler, looper, &result);
  // A failed attempt also drops the earlier target, so Invoke goes back to DefaultTarget.
  targetSet = result == B_OK;
  return result;
}

status_t BInvoker::SetTarget(BMessenger newMessenger)
{
  messenger = newMessenger;
  targetSet = true;
  return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
  return messenger.Target(looper);
}

status_t BInvoker::Invoke(const BMessage* with)
{
  const BMessage* sent = with != nullptr ? with : message.get();
  if (sent == nullptr)
    return B_BAD_VALUE;
  const BMessenger to = targetSet ? messenger : DefaultTarget();
  // Only the fallback is checked here; for a target that was set, SendMessage's own result is
  // returned.
  if (!targetSet && !to.IsValid())
    return B_BAD_HANDLER;
  return to.SendMessage(sent);
}

BMessenger BInvoker::DefaultTarget() const
{
  return BMessenger();
}
