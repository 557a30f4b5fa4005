/*
 * Runs a message loop over a LooperPort, which has the queue, the lock and the thread, and keeps
 * the list of handlers that messages go to. Run starts a thread in ThreadMain, whose RunLoop waits
 * without the lock, then takes it and handles a passed deadline and at most one message. Ending is
 * a flag, loopEnded, tested between messages; ThreadMain then deletes the looper, while Quit
 * deletes one that has no thread. The port is shared, so code that outlives the looper holds its
 * own reference and touches no member afterwards.
 */
#include "Looper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AppDefs.h"
#include "HandlerRegistry.h"
#include "LooperPort.h"
#include "SystemInfo.h"
#include "ThreadId.h"

namespace {

// Holds a looper's lock for a scope.
class LooperLock {
public:
  explicit LooperLock(BLooper& looper) : looper(looper) { locked = looper.Lock(); }
  ~LooperLock()
  {
    if (locked)
      looper.Unlock();
  }
  LooperLock(const LooperLock&) = delete;
  LooperLock& operator=(const LooperLock&) = delete;

private:
  BLooper& looper;
  bool locked;
};

} // namespace

BLooper::BLooper(const char* name) : BHandler(name), port(std::make_shared<LooperPort>(name))
{
  // The looper is its own first handler, at index 0, and messages posted without a handler go to
  // it.
  handlers.push_back(this);
  looper = this;
  HandlerRegistry::Get().MoveHandler(token, nullptr, this);
}

BLooper::~BLooper()
{
  if (port->HasOwnThread() && !port->InLoopThread()) {
    std::fprintf(stderr, "BLooper \"%s\": deleted while its thread runs; use Quit\n", Name());
    std::abort();
  }
  // Nothing reaches the looper from here on; what was queued goes unhandled.
  std::deque<Envelope> dropped = port->Close();
  HandlerRegistry::Get().DetachLooper(this);
  // Handlers are unlinked, not deleted. The looper is in the list too, so ~BHandler finds looper
  // null and skips RemoveHandler.
  for (BHandler* handler : handlers) {
    handler->looper = nullptr;
    handler->nextHandler = nullptr;
  }
}

thread_id BLooper::Run()
{
  // The thread may quit and delete this looper before StartThread returns.
  const std::shared_ptr<LooperPort> keep = port;
  const int64 looperToken = token;
  if (keep->HasOwnThread() || keep->LoopThread() != B_BAD_THREAD_ID)
    return B_BUSY;
  HandlerRegistry& registry = HandlerRegistry::Get();
  // Recorded first, since the thread may end before StartThread returns.
  registry.ThreadStarted(looperToken);
  const thread_id thread = keep->StartThread([this] { ThreadMain(); });
  // Takes the record back; otherwise a quitting application would wait for a thread that never
  // ran.
  if (thread < 0)
    registry.ThreadEnded(looperToken);
  return thread;
}

void BLooper::ThreadMain()
{
  const std::shared_ptr<LooperPort> keep = port;
  const int64 looperToken = token;
  RunLoop();
  DeleteLocked();
  HandlerRegistry::Get().ThreadEnded(looperToken);
  keep->FinishThread();
}

void BLooper::DeleteLocked()
{
  const std::shared_ptr<LooperPort> keep = port;
  Lock();
  // Counts the level just taken and those held before, for instance 1 + 1 = 2. They are released
  // after the deletion, so that a thread waiting for the lock gets it when the handlers are
  // already detached.
  const int32 levels = keep->CountOwnLocks();
  delete this;
  for (int32 i = 0; i < levels; ++i)
    keep->Unlock();
}

// On the loop's thread this just ends the loop, and ThreadMain deletes the looper later. Otherwise
// a looper without a thread of its own is deleted at once, and for one that has a thread the call
// waits until that thread has finished.
void BLooper::Quit()
{
  if (port->InLoopThread()) {
    EndLoop();
    return;
  }
  if (!port->HasOwnThread()) {
    DeleteLocked();
    return;
  }
  const std::shared_ptr<LooperPort> keep = port;
  keep->ClaimJoin();
  loopEnded.store(true);
  keep->Wake();
  // From here on the looper may be deleted at any moment.
  for (int32 levels = keep->CountOwnLocks(); levels > 0; --levels)
    keep->Unlock();
  keep->WaitForThread();
}

bool BLooper::QuitRequested() { return true; }

status_t BLooper::PostMessage(uint32 command)
{
  const BMessage message(command);
  return PostMessage(&message);
}

status_t BLooper::PostMessage(const BMessage* message, BHandler* handler, BHandler* replyTo)
{
  if (message == nullptr)
    return B_BAD_VALUE;
  auto copy = std::make_unique<BMessage>(*message);
  copy->replyToken = replyTo != nullptr ? replyTo->token : 0;
  // Passing this as the expected looper makes a handler of another looper fail with
  // B_MISMATCHED_VALUES.
  return HandlerRegistry::Get().Post(handler != nullptr ? handler->token : token,
                                     std::move(copy), this);
}

status_t BLooper::PostMessageFirst(uint32 command)
{
  return port->PostFirst(Envelope{std::make_unique<BMessage>(command), token});
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
  if (message->what == B_QUIT_REQUESTED && handler == this) {
    const bool agreed = QuitRequested();
    // A sender that wants to know hears whether the looper agreed.
    BMessage reply(B_REPLY);
    if (reply.AddBool("result", agreed) == B_OK)
      static_cast<void>(message->SendReply(&reply));
    if (agreed)
      Quit();
    return;
  }
  handler->MessageReceived(message);
}

// The caller becomes the owner; the reset at the end of Handle then finds current empty.
std::unique_ptr<BMessage> BLooper::DetachCurrentMessage()
{
  currentMessage.store(nullptr);
  return std::move(current);
}

bool BLooper::IsMessageWaiting() const { return port->IsMessageWaiting(); }

void BLooper::AddHandler(BHandler* handler)
{
  if (handler == nullptr)
    return;
  LooperLock lock(*this);
  // Fails for a handler that already has a looper, this one included, so no handler is listed
  // twice.
  if (!HandlerRegistry::Get().MoveHandler(handler->token, nullptr, this))
    return;
  handlers.push_back(handler);
  handler->looper = this;
  if (handler->nextHandler == nullptr)
    handler->nextHandler = this;
}

bool BLooper::RemoveHandler(BHandler* handler)
{
  if (handler == nullptr || handler == this)
    return false;
  LooperLock lock(*this);
  auto found = std::find(handlers.begin(), handlers.end(), handler);
  if (found == handlers.end())
    return false;
  handlers.erase(found);
  HandlerRegistry::Get().MoveHandler(handler->token, this, nullptr);
  // Closes the gap in the chain: where A led to handler and handler to the looper, A now leads to
  // the looper. Must come before handler's nextHandler is cleared.
  for (BHandler* other : handlers) {
    if (other->nextHandler == handler)
      other->nextHandler = handler->nextHandler;
  }
  handler->looper = nullptr;
  handler->nextHandler = nullptr;
  return true;
}

int32 BLooper::CountHandlers() const { return static_cast<int32>(handlers.size()); }

BHandler* BLooper::HandlerAt(int32 index) const
{
  if (index < 0 || index >= CountHandlers())
    return nullptr;
  return handlers[static_cast<size_t>(index)];
}

int32 BLooper::IndexOf(const BHandler* handler) const
{
  auto found = std::find(handlers.begin(), handlers.end(), handler);
  return found == handlers.end() ? -1 : static_cast<int32>(found - handlers.begin());
}

bool BLooper::Lock() { return port->Lock(); }

void BLooper::Unlock() { port->Unlock(); }

status_t BLooper::LockWithTimeout(bigtime_t timeout) { return port->LockWithTimeout(timeout); }

bool BLooper::IsLocked() const { return port->IsLocked(); }

thread_id BLooper::LockingThread() const { return port->LockingThread(); }

int32 BLooper::CountLocks() const { return port->CountLocks(); }

thread_id BLooper::Thread() const { return port->LoopThread(); }

bigtime_t BLooper::NextDeadline() { return B_INFINITE_TIMEOUT; }

void BLooper::DeadlineReached() {}

void BLooper::WaitForWork(bigtime_t deadline) { port->Wait(deadline); }

void BLooper::WakeUp() { port->Wake(); }

void BLooper::SetWakeHook(std::function<void()> hook) { port->SetWakeHook(std::move(hook)); }

void BLooper::RunLoop()
{
  port->SetLoopThread(CurrentThreadId());
  const auto passed = [](bigtime_t deadline) {
    return deadline != B_INFINITE_TIMEOUT && system_time() >= deadline;
  };
  bigtime_t deadline;
  {
    LooperLock lock(*this);
    deadline = NextDeadline();
  }
  // One message a turn, so that deadlines and the wait's other sources get
  // their turn however full the queue is.
  while (!loopEnded.load()) {
    // Waits without the lock, so that other threads can lock the looper meanwhile.
    WaitForWork(deadline);
    LooperLock lock(*this);
    // Another thread may have ended the loop while this one waited.
    if (loopEnded.load())
      break;
    // Asked anew, since the deadline may have moved during the wait: if it went from 500 to 900,
    // waking at 500 must not fire it.
    if (passed(NextDeadline()))
      DeadlineReached();
    // DeadlineReached may have ended the loop; the next message then stays in the queue.
    if (!loopEnded.load()) {
      Envelope next = port->Take();
      if (next.message != nullptr)
        Handle(next);
    }
    deadline = NextDeadline();
  }
}

// Sets the flag without waking the wait, so a caller on another thread must also wake the loop, as
// Quit does.
void BLooper::EndLoop() { loopEnded.store(true); }

void BLooper::Handle(Envelope& envelope)
{
  BHandler* target = HandlerRegistry::Get().HandlerIn(envelope.target, this);
  // A message for a handler that has left is dropped.
  if (target == nullptr)
    return;
  // Kept in a member so that DetachCurrentMessage can take it during the dispatch.
  current = std::move(envelope.message);
  currentMessage.store(current.get());
  DispatchMessage(current.get(), target);
  currentMessage.store(nullptr);
  current.reset();
}
