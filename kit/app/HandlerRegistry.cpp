/*
 * Maps tokens to handlers and their loopers under one mutex, and carries posts and lock requests
 * from a token to the right port. Pointers taken out of the map are good just while the looper is
 * locked, so LockLooperOf, which must wait for that lock, takes the shared port instead. A
 * looper's thread is entered in the running set before it starts and removed after its looper is
 * deleted; the application, if set, is then sent a message.
 */
#include "HandlerRegistry.h"

#include "AppDefs.h"
#include "Handler.h"
#include "Looper.h"
#include "LooperPort.h"

HandlerRegistry& HandlerRegistry::Get()
{
  // Never destroyed: a looper thread that quit on its own may still be
  // leaving the registry while the process exits, and a handler with static
  // storage may be destroyed after the registry would have been.
  static HandlerRegistry* const registry = new HandlerRegistry;
  return *registry;
}

int64 HandlerRegistry::Add(BHandler* handler)
{
  std::scoped_lock guard(mutex);
  const int64 token = nextToken++;
  entries.emplace(token, Entry{handler, nullptr});
  return token;
}

void HandlerRegistry::Remove(int64 token)
{
  std::scoped_lock guard(mutex);
  entries.erase(token);
}

// Naming the looper to leave makes the check and the move one step: of two threads adding the same
// handler, the second finds its looper no longer null and fails.
bool HandlerRegistry::MoveHandler(int64 token, const BLooper* from, BLooper* to)
{
  std::scoped_lock guard(mutex);
  auto entry = entries.find(token);
  if (entry == entries.end() || entry->second.looper != from)
    return false;
  entry->second.looper = to;
  return true;
}

void HandlerRegistry::DetachLooper(const BLooper* looper)
{
  std::scoped_lock guard(mutex);
  for (auto& [token, entry] : entries) {
    if (entry.looper == looper)
      entry.looper = nullptr;
  }
}

BHandler* HandlerRegistry::HandlerIn(int64 token, const BLooper* looper) const
{
  std::scoped_lock guard(mutex);
  auto entry = entries.find(token);
  if (entry == entries.end() || entry->second.looper != looper)
    return nullptr;
  return entry->second.handler;
}

BHandler* HandlerRegistry::Target(int64 token, BLooper** looper) const
{
  std::scoped_lock guard(mutex);
  auto entry = entries.find(token);
  const bool found = entry != entries.end() && entry->second.looper != nullptr;
  if (looper != nullptr)
    *looper = found ? entry->second.looper : nullptr;
  return found ? entry->second.handler : nullptr;
}

std::shared_ptr<LooperPort> HandlerRegistry::PortOf(int64 token) const
{
  std::scoped_lock guard(mutex);
  auto entry = entries.find(token);
  if (entry == entries.end() || entry->second.looper == nullptr)
    return nullptr;
  return entry->second.looper->port;
}

status_t HandlerRegistry::Post(int64 token, std::unique_ptr<BMessage> message,
                               const BLooper* expected)
{
  std::scoped_lock guard(mutex);
  auto entry = entries.find(token);
  if (entry == entries.end() || entry->second.looper == nullptr)
    return B_BAD_PORT_ID;
  if (expected != nullptr && entry->second.looper != expected)
    return B_MISMATCHED_VALUES;
  // Queued with the mutex held: DetachLooper needs the mutex too, so the looper cannot be deleted
  // between the lookup and this call.
  return entry->second.looper->port->Post(Envelope{std::move(message), token});
}

status_t HandlerRegistry::LockLooperOf(int64 token, bigtime_t timeout)
{
  // The shared pointer keeps the port alive if its looper is deleted during the wait, which runs
  // without the mutex.
  const std::shared_ptr<LooperPort> port = PortOf(token);
  if (port == nullptr)
    return B_BAD_PORT_ID;
  if (status_t status = port->LockWithTimeout(timeout); status != B_OK)
    return status;
  // While the lock was awaited the handler may have moved or gone.
  if (PortOf(token) == port)
    return B_OK;
  // A handler moved from looper A to B now yields B's port, so A's lock is given back.
  port->Unlock();
  return B_BAD_PORT_ID;
}

void HandlerRegistry::ThreadStarted(int64 looper)
{
  std::scoped_lock guard(mutex);
  running.insert(looper);
}

void HandlerRegistry::ThreadEnded(int64 looper)
{
  int64 told;
  {
    std::scoped_lock guard(mutex);
    // Erased before the post, so that the application no longer finds this looper in
    // RunningLoopers when it handles the message.
    running.erase(looper);
    // Copied out because Post locks the same mutex, which is not recursive. Tokens start at 1, so
    // 0 stands for no application.
    told = application.token;
  }
  // An application that is gone, or no longer runs, needs no news.
  if (told != 0)
    static_cast<void>(Post(told, std::make_unique<BMessage>(kLooperThreadEnded)));
}

std::vector<BMessenger> HandlerRegistry::RunningLoopers() const
{
  std::scoped_lock guard(mutex);
  std::vector<BMessenger> loopers(running.size());
  auto looper = loopers.begin();
  for (int64 token : running)
    (looper++)->token = token;
  return loopers;
}

void HandlerRegistry::SetApplication(const BMessenger& messenger)
{
  std::scoped_lock guard(mutex);
  application = messenger;
}

BMessenger HandlerRegistry::Application() const
{
  std::scoped_lock guard(mutex);
  return application;
}
