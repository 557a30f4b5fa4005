/*
 * Passes one answer between threads under a mutex, with a condition variable to wake the waiter.
 */
#include "ReplySlot.h"

#include <algorithm>
#include <chrono>

bool ReplySlot::Answer(std::unique_ptr<BMessage> answer)
{
  std::scoped_lock lock(mutex);
  if (answered)
    return false;
  // Kept apart from reply, which Wait moves out: a null reply alone would let a second answer in.
  answered = true;
  reply = std::move(answer);
  arrived.notify_all();
  return true;
}

std::unique_ptr<BMessage> ReplySlot::Wait(bigtime_t timeout)
{
  constexpr bigtime_t year = bigtime_t(365) * 24 * 3600 * 1'000'000;
  std::unique_lock lock(mutex);
  const auto ready = [this] { return reply != nullptr; };
  if (timeout >= year) {
    arrived.wait(lock, ready);
    return std::move(reply);
  }
  // A negative timeout becomes 0, which only checks for an answer already present.
  const std::chrono::microseconds bound(std::max<bigtime_t>(timeout, 0));
  if (!arrived.wait_for(lock, bound, ready))
    return nullptr;
  return std::move(reply);
}
