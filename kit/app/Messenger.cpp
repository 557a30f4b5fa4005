/*
 * Addresses a handler or looper by its token alone and looks that token up in HandlerRegistry for
 * each operation, so no target pointer is kept between calls. Sends copy the caller's message and
 * give the copy to the registry to post. A synchronous send also attaches a ReplySlot to the copy
 * and blocks on it until an answer or the time-out.
 */
#include "Messenger.h"

#include <memory>

#include "Handler.h"
#include "HandlerRegistry.h"
#include "Looper.h"
#include "LooperPort.h"
#include "Message.h"
#include "ReplySlot.h"

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
  status_t status = B_OK;
  if (handler == nullptr && looper == nullptr) {
    status = B_BAD_VALUE;
  } else if (handler == nullptr) {
    // A looper is itself a handler, so its own token addresses it. token is assigned only on the
    // paths that succeed.
    token = looper->token;
  } else {
    BLooper* owner = nullptr;
    HandlerRegistry::Get().Target(handler->token, &owner);
    if (owner == nullptr)
      status = B_BAD_HANDLER;
    else if (looper != nullptr && owner != looper)
      status = B_MISMATCHED_VALUES;
    else
      token = handler->token;
  }
  if (result != nullptr)
    *result = status;
}

bool BMessenger::IsValid() const
{
  const std::shared_ptr<LooperPort> port = HandlerRegistry::Get().PortOf(token);
  // The shared pointer keeps the port alive during the check, but the target may close right after
  // a true result.
  return port != nullptr && !port->IsClosed();
}

BHandler* BMessenger::Target(BLooper** looper) const
{
  return HandlerRegistry::Get().Target(token, looper);
}

bool BMessenger::LockTarget() const { return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK; }

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
  return HandlerRegistry::Get().LockLooperOf(token, timeout);
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
  const BMessage message(command);
  return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(const BMessage* message, BHandler* replyTo) const
{
  if (message == nullptr)
    return B_BAD_VALUE;
  auto copy = std::make_unique<BMessage>(*message);
  copy->replyToken = replyTo != nullptr ? replyTo->token : 0;
  return HandlerRegistry::Get().Post(token, std::move(copy));
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
  const BMessage message(command);
  return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(const BMessage* message, BMessage* reply,
                                 bigtime_t timeout) const
{
  if (message == nullptr || reply == nullptr)
    return B_BAD_VALUE;
  HandlerRegistry& registry = HandlerRegistry::Get();
  const std::shared_ptr<LooperPort> port = registry.PortOf(token);
  if (port == nullptr)
    return B_BAD_PORT_ID;
  // The target could never answer: its thread is this one, or waits for a
  // lock this one holds.
  if (port->InLoopThread() || port->IsLocked())
    return B_WOULD_BLOCK;
  auto slot = std::make_shared<ReplySlot>();
  auto copy = std::make_unique<BMessage>(*message);
  // Attached before Post, because the looper's thread may answer before Post returns; Wait then
  // finds the reply already there.
  copy->waiter = slot;
  if (status_t status = registry.Post(token, std::move(copy)); status != B_OK)
    return status;
  // A time-out does not withdraw the posted message: the target may still handle it, so sending
  // again can deliver it twice.
  std::unique_ptr<BMessage> answer = slot->Wait(timeout);
  if (answer == nullptr)
    return B_TIMED_OUT;
  *reply = *answer;
  reply->TakeDelivery(*answer);
  return B_OK;
}
