// A posted message's round trip between two loopers: the first posts to the
// second, which handles it and posts its reply back, which the first
// handles. The two keep the exchange going by themselves for a batch of
// round trips, so that the benchmark thread's own wake-up counts once per
// batch rather than once per round trip.

#include <benchmark/benchmark.h>

#include <atomic>

#include "AllocationCounter.h"
#include "Looper.h"
#include "Message.h"

namespace {

constexpr uint32 kStart = 'STRT';
constexpr uint32 kPing = 'PING';
constexpr uint32 kPong = 'PONG';

// Answers every ping with a pong to whoever it names for replies.
class Ponger : public BLooper {
public:
  Ponger() : BLooper("ponger") {}
  void MessageReceived(BMessage* message) override
  {
    if (message->what != kPing) {
      BLooper::MessageReceived(message);
      return;
    }
    static_cast<void>(message->SendReply(kPong));
  }
};

// Pings the ponger, and pings again at each pong, until the batch is done.
class Pinger : public BLooper {
public:
  explicit Pinger(BLooper* ponger) : BLooper("pinger"), ponger(ponger) {}

  // Any thread: plays count round trips and returns once they are done.
  void Play(int64 count)
  {
    const uint64 before = batches.load();
    BMessage start(kStart);
    if (start.AddInt64("count", count) != B_OK || PostMessage(&start) != B_OK)
      return;
    batches.wait(before);
  }

  void MessageReceived(BMessage* message) override
  {
    switch (message->what) {
    case kStart:
      if (message->FindInt64("count", &remaining) == B_OK && remaining > 0)
        Ping();
      return;
    case kPong:
      if (--remaining > 0) {
        Ping();
        return;
      }
      batches.fetch_add(1);
      batches.notify_all();
      return;
    default:
      BLooper::MessageReceived(message);
    }
  }

private:
  void Ping()
  {
    const BMessage ping(kPing);
    static_cast<void>(ponger->PostMessage(&ping, nullptr, this));
  }

  BLooper* const ponger; // outlives the pinger
  int64 remaining = 0;   // pinger thread
  std::atomic<uint64> batches{0};
};

void RoundTrip(benchmark::State& state)
{
  constexpr int64 kBatch = 1000;
  auto* ponger = new Ponger;
  auto* pinger = new Pinger(ponger);
  if (ponger->Run() < 0 || pinger->Run() < 0) {
    state.SkipWithError("cannot start the loopers");
  } else {
    // The first exchange warms both queues up.
    pinger->Play(kBatch);
    const int64_t allocations = AllocationCount();
    while (state.KeepRunningBatch(kBatch))
      pinger->Play(kBatch);
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
  }
  // Quit also deletes a looper that never ran.
  if (pinger->Lock())
    pinger->Quit();
  if (ponger->Lock())
    ponger->Quit();
}
BENCHMARK(RoundTrip)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
