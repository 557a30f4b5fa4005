#pragma once

// Where the answer to a synchronous send arrives: the sender waits on it, the
// message it sent carries it, and whoever answers that message first fills
// it. Shared, so that a sender that gave up and a message answered later do
// not depend on each other's lifetime.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "Message.h"
#include "SupportDefs.h"

class ReplySlot {
public:
  // The first answer is kept; false for any later one.
  bool Answer(std::unique_ptr<BMessage> reply);
  // Waits up to timeout microseconds (B_INFINITE_TIMEOUT, or anything from
  // a year up: without end) and gives the answer; null on time-out.
  std::unique_ptr<BMessage> Wait(bigtime_t timeout);

private:
  std::mutex mutex; // guards answered and reply
  std::condition_variable arrived;
  bool answered = false;
  std::unique_ptr<BMessage> reply;
};
