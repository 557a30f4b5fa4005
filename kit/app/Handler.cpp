/*
 * Registers a handler under a token for its whole life and passes messages it does not know along
 * the chain of next handlers. The end of the chain answers B_MESSAGE_NOT_UNDERSTOOD.
 */
#include "Handler.h"

#include <cstdio>
#include <cstdlib>

#include "AppDefs.h"
#include "HandlerRegistry.h"
#include "Looper.h"
#include "Message.h"

BHandler::BHandler(const char* name) : token(HandlerRegistry::Get().Add(this)), name(name) {}

BHandler::~BHandler()
{
  // A looper being deleted has already cleared this pointer in itself, so it skips the removal.
  if (looper != nullptr)
    looper->RemoveHandler(this);
  HandlerRegistry::Get().Remove(token);
}

void BHandler::MessageReceived(BMessage* message)
{
  if (nextHandler != nullptr) {
    nextHandler->MessageReceived(message);
    return;
  }
  // Fails, harmlessly, when nobody waits for an answer.
  static_cast<void>(message->SendReply(B_MESSAGE_NOT_UNDERSTOOD));
}

void BHandler::SetNextHandler(BHandler* next)
{
  if (next != nullptr && next->looper != looper) {
    std::fprintf(stderr, "BHandler \"%s\": next handler \"%s\" belongs to another looper\n",
                 Name(), next->Name());
    std::abort();
  }
  // A loop in the chain would make MessageReceived recurse without end.
  for (const BHandler* h = next; h != nullptr; h = h->nextHandler) {
    if (h == this) {
      std::fprintf(stderr, "BHandler \"%s\": next handler \"%s\" leads back to it\n", Name(),
                   next->Name());
      std::abort();
    }
  }
  nextHandler = next;
}

bool BHandler::LockLooper() { return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK; }

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
  // Goes by token, since the handler may leave its looper while the lock is awaited.
  return HandlerRegistry::Get().LockLooperOf(token, timeout);
}

void BHandler::UnlockLooper() { looper->Unlock(); }
