#pragma once

// Every handler of the process under a token that is never reused, with the
// looper it belongs to. Messengers and queued messages name handlers by
// token, so a handler that is gone is simply not found. The registry's mutex
// is held while a message is queued, and a looper leaves the registry before
// it goes, so a post never reaches a deleted looper. The registry also knows
// which loopers run threads of their own, so that the application can ask
// them to quit and wait until the last has ended.
//
// Lock order: a looper's lock, then the registry's mutex, then a port's
// queue mutex. Nothing here takes a looper's lock while holding the mutex.
// A message that cannot be queued is deleted with the mutex held; all its
// destructor may do is answer a waiting sender, which takes none of these.

#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "Message.h"
#include "Messenger.h"
#include "SupportDefs.h"

class BHandler;
class BLooper;
class LooperPort;

// What the registry posts to the application when a looper's thread ends.
inline constexpr uint32 kLooperThreadEnded = '_lte';

class HandlerRegistry {
public:
  static HandlerRegistry& Get();

  // A new token for handler, which belongs to no looper yet.
  int64 Add(BHandler* handler);
  void Remove(int64 token);
  // Moves the handler from looper from into looper to (either may be null);
  // false, with nothing changed, when it does not belong to from.
  bool MoveHandler(int64 token, const BLooper* from, BLooper* to);
  // Takes looper out of every entry: nothing reaches it any more.
  void DetachLooper(const BLooper* looper);

  // The handler of token if it belongs to looper, whose lock the caller
  // holds (so that the handler cannot go meanwhile); null otherwise.
  BHandler* HandlerIn(int64 token, const BLooper* looper) const;
  // The handler of token and its looper, null when gone or in no looper. The
  // pointers are safe to use only with that looper locked.
  BHandler* Target(int64 token, BLooper** looper) const;
  // The port of the looper the handler of token belongs to, or null.
  std::shared_ptr<LooperPort> PortOf(int64 token) const;

  // Queues message for the handler of token: B_BAD_PORT_ID when it is gone
  // or in no looper, B_MISMATCHED_VALUES when expected is given and the
  // handler belongs to another looper.
  [[nodiscard]] status_t Post(int64 token, std::unique_ptr<BMessage> message,
                              const BLooper* expected = nullptr);
  // Locks the looper of the handler of token. B_BAD_PORT_ID when there is
  // none, also when it went while the lock was awaited; B_TIMED_OUT.
  [[nodiscard]] status_t LockLooperOf(int64 token, bigtime_t timeout);

  // Loopers with threads of their own, by token, from Run until the thread
  // has deleted its looper.
  void ThreadStarted(int64 looper);
  // Also tells the application, if one is set, with kLooperThreadEnded.
  void ThreadEnded(int64 looper);
  std::vector<BMessenger> RunningLoopers() const;
  // The handler told when looper threads end; an invalid messenger for none.
  void SetApplication(const BMessenger& application);
  BMessenger Application() const;

private:
  HandlerRegistry() = default;

  struct Entry {
    BHandler* handler;
    BLooper* looper; // null while the handler belongs to none
  };

  mutable std::mutex mutex; // guards every member below
  std::unordered_map<int64, Entry> entries;
  int64 nextToken = 1;
  std::set<int64> running;
  BMessenger application;
};
