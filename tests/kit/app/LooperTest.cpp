/*
 * Runs BLooper and BHandler with real threads, to pin down message order, locking, quitting,
 * handler chains, deadlines and a wait of the looper's own. In many tests the looper's thread
 * records what it saw through Note into a Journal, on which the test's thread waits before it
 * checks. Loopers are made with new because Quit deletes them, while the journals and handlers
 * they refer to live in the test and must outlast them. Once a Quit from outside has returned, the
 * looper's thread is gone, so tests then read the records without the waiter.
 */
#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <SystemInfo.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Waiter.h"

namespace {

// The kernel's thread ID, so that it compares equal to what BLooper::Thread() returns and names an
// entry below /proc/self/task.
thread_id Self() { return static_cast<thread_id>(gettid()); }

bool ThreadExists(thread_id thread)
{
  // Linux keeps one directory per live thread of the process, so thread 4711 exists as long as
  // /proc/self/task/4711 can be found.
  struct stat info;
  return stat(("/proc/self/task/" + std::to_string(thread)).c_str(), &info) == 0;
}

// What a looper saw of one message.
struct Seen {
  uint32 what;
  // This and sequence are -1 for a message that carries no such field, such as one posted by its
  // code alone.
  int32 sender;
  int32 sequence;
  std::string handler;
  thread_id thread;
  bool locked;
  // Whether CurrentMessage() gave the very object being handled, not merely an equal one.
  bool current;
  // Depth of the looper's lock as the handler saw it: 1 from the loop alone, 3 for 'NEST'.
  int32 levels;
  // The journal's released flag at the moment of recording, which shows whether the message was
  // handled before or after the test let go of the lock.
  bool afterRelease;
};

// What the test and the loopers it starts share; it outlives the loopers.
struct Journal {
  // Guards the members below while a looper may still write them.
  Waiter waiter;
  std::vector<Seen> seen;
  // A count rather than a flag, so that a second destruction would show too.
  int destroyed = 0;
  thread_id destroyedIn = B_BAD_THREAD_ID;
  bool released = false;

  size_t Count()
  {
    return waiter.Get([&] { return seen.size(); });
  }
  // Satisfied by more than count messages as well, since further ones may arrive before the
  // waiting thread looks.
  [[nodiscard]] bool WaitForCount(size_t count)
  {
    return waiter.WaitUntil([&] { return seen.size() >= count; });
  }
  [[nodiscard]] bool WaitForDestroyed()
  {
    return waiter.WaitUntil([&] { return destroyed > 0; });
  }
};

BMessage Numbered(uint32 what, int32 sender, int32 sequence)
{
  BMessage message(what);
  // EXPECT, not ASSERT: a fatal assertion returns without a value and so cannot stand in a
  // function that returns a message.
  EXPECT_EQ(message.AddInt32("sender", sender), B_OK);
  EXPECT_EQ(message.AddInt32("sequence", sequence), B_OK);
  return message;
}

// Called from MessageReceived, thus in the looper's thread. The lock state and the current message
// are read here, before the waiter is entered; only released is read inside Update, because the
// test's thread writes it there.
void Note(Journal& journal, BLooper* looper, BHandler* handler, BMessage* message)
{
  int32 sender = -1;
  int32 sequence = -1;
  static_cast<void>(message->FindInt32("sender", &sender));
  static_cast<void>(message->FindInt32("sequence", &sequence));
  Seen seen{message->what, sender, sequence, handler->Name(), Self(), looper->IsLocked(),
            looper->CurrentMessage() == message, looper->CountLocks(), false};
  journal.waiter.Update([&] {
    seen.afterRelease = journal.released;
    journal.seen.push_back(seen);
  });
}

// Records every message; 'QUIT' quits from inside the handler, 'NEST' takes
// the lock twice more while it is handled.
class TestLooper : public BLooper {
public:
  // With agree false the looper turns down B_QUIT_REQUESTED and keeps running; a direct Quit ends
  // it all the same.
  explicit TestLooper(Journal& journal, bool agree = true)
      : BLooper("test looper"), journal(journal), agree(agree)
  {
  }
  ~TestLooper() override
  {
    // Self() tells who ran the delete: the looper's own thread if it was running, the caller of
    // Quit if it never ran. This body runs before the BLooper destructor, so WaitForDestroyed can
    // return while the base part is still being taken down.
    journal.waiter.Update([&] {
      ++journal.destroyed;
      journal.destroyedIn = Self();
    });
  }

  void MessageReceived(BMessage* message) override
  {
    // No return after Quit: in the looper's own thread Quit comes back, and the Note at the end
    // proves that the handler goes on with the looper alive and locked.
    if (message->what == 'QUIT')
      Quit();
    if (message->what == 'NEST') {
      Lock();
      Lock();
      // Recorded between the Lock and Unlock pairs, so levels is the loop's 1 plus these 2. Each
      // Lock needs its Unlock, or the loop's lock would stay held after the message.
      Note(journal, this, this, message);
      Unlock();
      Unlock();
      return;
    }
    Note(journal, this, this, message);
  }

  bool QuitRequested() override { return agree; }

private:
  Journal& journal;
  const bool agree;
};

// Records what it is sent, except 'PASS', which goes down the chain.
class TestHandler : public BHandler {
public:
  TestHandler(Journal& journal, const char* name) : BHandler(name), journal(journal) {}

  void MessageReceived(BMessage* message) override
  {
    if (message->what == 'PASS') {
      // The base class hands the message to the next handler, so 'PASS' is recorded under the name
      // of whoever gets it next, here the looper.
      BHandler::MessageReceived(message);
      return;
    }
    Note(journal, Looper(), this, message);
  }

private:
  Journal& journal;
};

// Quits a running looper the documented way.
void LockAndQuit(BLooper* looper)
{
  // A failure here returns from this helper only, and the calling test goes on. The lock is not
  // given back afterwards: Quit takes the looper with it, and the pointer must not be used again.
  ASSERT_TRUE(looper->Lock());
  looper->Quit();
}

TEST(Looper, HandlesMessagesInOrderInItsThreadWithTheLockHeld)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  EXPECT_EQ(looper->Thread(), B_BAD_THREAD_ID);
  // Messages 0 to 4 are queued before there is a thread and 5 to 9 while it runs; both groups must
  // come out as one sequence.
  for (int32 i = 0; i < 5; ++i) {
    const BMessage message = Numbered('MSG ', 0, i);
    ASSERT_EQ(looper->PostMessage(&message), B_OK);
  }
  const thread_id thread = looper->Run();
  ASSERT_GT(thread, 0);
  EXPECT_NE(thread, Self());
  EXPECT_EQ(looper->Thread(), thread);
  // A looper has one thread for life, so a second Run is refused and the first thread carries on.
  EXPECT_EQ(looper->Run(), B_BUSY);
  for (int32 i = 5; i < 10; ++i) {
    const BMessage message = Numbered('MSG ', 0, i);
    ASSERT_EQ(looper->PostMessage(&message), B_OK);
  }
  EXPECT_EQ(looper->PostMessage(nullptr), B_BAD_VALUE);
  ASSERT_TRUE(journal.WaitForCount(10));

  // Checked inside Get because the looper still runs and owns the right to add records. The 0
  // returned has no use.
  journal.waiter.Get([&] {
    for (int32 i = 0; i < 10; ++i) {
      const Seen& seen = journal.seen[static_cast<size_t>(i)];
      SCOPED_TRACE(i);
      EXPECT_EQ(seen.sequence, i);
      EXPECT_EQ(seen.thread, thread);
      EXPECT_TRUE(seen.locked);
      EXPECT_EQ(seen.levels, 1);
      EXPECT_TRUE(seen.current);
    }
    return 0;
  });

  ASSERT_TRUE(looper->Lock());
  // Whoever holds the lock from outside knows that the loop is between messages, so there is no
  // current one.
  EXPECT_EQ(looper->CurrentMessage(), nullptr);
  looper->Quit();
  ASSERT_TRUE(journal.WaitForDestroyed());
  EXPECT_EQ(journal.destroyedIn, thread);
}

TEST(Looper, ConcurrentPostersEachKeepTheirOrder)
{
  constexpr int32 senders = 8;
  constexpr int32 perSender = 2000;
  Journal journal;
  auto* looper = new TestLooper(journal);
  ASSERT_GT(looper->Run(), 0);

  std::vector<std::thread> posters;
  for (int32 s = 0; s < senders; ++s) {
    posters.emplace_back([looper, s] {
      for (int32 i = 0; i < perSender; ++i) {
        const BMessage message = Numbered('MSG ', s, i);
        EXPECT_EQ(looper->PostMessage(&message), B_OK);
      }
    });
  }
  for (auto& poster : posters)
    poster.join();
  ASSERT_TRUE(journal.WaitForCount(senders * perSender));
  LockAndQuit(looper);

  // next[s] is the number expected from sender s. A lost, repeated or swapped message breaks the
  // match at once: after 0 and 1, only 2 will do. Order between different senders is left open.
  std::vector<int32> next(senders, 0);
  for (const Seen& seen : journal.seen) {
    ASSERT_GE(seen.sender, 0);
    ASSERT_LT(seen.sender, senders);
    // Exactly once and in order: each sender's numbers come one by one.
    ASSERT_EQ(seen.sequence, next[static_cast<size_t>(seen.sender)]) << "sender " << seen.sender;
    ++next[static_cast<size_t>(seen.sender)];
  }
  EXPECT_EQ(journal.seen.size(), static_cast<size_t>(senders * perSender));
}

TEST(Looper, LockIsRecursiveFromHandlersAndFromOutside)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  const thread_id thread = looper->Run();
  ASSERT_GT(thread, 0);

  // Inside a handler the loop's level and the handler's own add up.
  ASSERT_EQ(looper->PostMessage('NEST'), B_OK);
  ASSERT_TRUE(journal.WaitForCount(1));
  EXPECT_EQ(journal.seen[0].levels, 3);
  EXPECT_EQ(journal.seen[0].thread, thread);

  // Outside, the holder may lock again; others wait, and so does the loop.
  ASSERT_TRUE(looper->Lock());
  ASSERT_EQ(looper->LockWithTimeout(1'000'000), B_OK);
  EXPECT_TRUE(looper->IsLocked());
  EXPECT_EQ(looper->CountLocks(), 2);
  EXPECT_EQ(looper->LockingThread(), Self());
  ASSERT_EQ(looper->PostMessage('AFTR'), B_OK);
  // Taken here because Self() inside the lambda would give the other thread's ID.
  const thread_id holder = Self();
  std::thread other([&] {
    // IsLocked() answers for the calling thread: false here although the lock is held, while
    // LockingThread() names the holder to anyone.
    EXPECT_FALSE(looper->IsLocked());
    EXPECT_EQ(looper->LockingThread(), holder);
    EXPECT_EQ(looper->LockWithTimeout(10'000), B_TIMED_OUT);
  });
  other.join();
  // Set while both levels are still held. Set after the last Unlock, it could come too late, with
  // 'AFTR' already handled and recorded as before the release.
  journal.waiter.Update([&] { journal.released = true; });
  looper->Unlock();
  EXPECT_EQ(looper->CountLocks(), 1);
  EXPECT_EQ(looper->LockingThread(), Self());
  looper->Unlock();
  // Holds even if the loop has taken the lock for 'AFTR' by now, since only this thread's hold
  // counts.
  EXPECT_FALSE(looper->IsLocked());

  ASSERT_TRUE(journal.WaitForCount(2));
  EXPECT_EQ(journal.seen[1].what, uint32('AFTR'));
  EXPECT_TRUE(journal.seen[1].afterRelease);
  LockAndQuit(looper);
}

TEST(Looper, CurrentMessageCanBeDetached)
{
  struct Detacher : BLooper {
    Waiter waiter;
    std::unique_ptr<BMessage> kept; // guarded by waiter
    bool detachedTheHandledOne = false;
    bool currentAfterDetach = true;
    void MessageReceived(BMessage* message) override
    {
      std::unique_ptr<BMessage> detached = DetachCurrentMessage();
      // Compared before the move below, which leaves detached empty.
      const bool same = detached.get() == message;
      const bool current = CurrentMessage() != nullptr;
      waiter.Update([&] {
        kept = std::move(detached);
        detachedTheHandledOne = same;
        currentAfterDetach = current;
      });
    }
  };
  auto* looper = new Detacher;
  ASSERT_GT(looper->Run(), 0);
  const BMessage message = Numbered('KEEP', 4, 2);
  ASSERT_EQ(looper->PostMessage(&message), B_OK);
  ASSERT_TRUE(looper->waiter.WaitUntil([&] { return looper->kept != nullptr; }));
  // Moved out before the quit, because kept is a member of the looper and would be deleted with
  // it.
  std::unique_ptr<BMessage> kept = looper->waiter.Get([&] { return std::move(looper->kept); });
  EXPECT_TRUE(looper->waiter.Get([&] { return looper->detachedTheHandledOne; }));
  EXPECT_FALSE(looper->waiter.Get([&] { return looper->currentAfterDetach; }));
  LockAndQuit(looper);
  // The loop handled the message without deleting it.
  EXPECT_EQ(kept->what, uint32('KEEP'));
  int32 sequence = 0;
  ASSERT_EQ(kept->FindInt32("sequence", &sequence), B_OK);
  EXPECT_EQ(sequence, 2);
}

TEST(Looper, QuitFromAnotherThreadDropsTheQueueAndJoinsTheThread)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  // Locked before it runs, the loop cannot take a single message.
  ASSERT_TRUE(looper->Lock());
  // The new thread starts but waits for the lock held here. Posting does not need that lock, so
  // the four posters can finish and leave 10000 messages queued.
  const thread_id thread = looper->Run();
  ASSERT_GT(thread, 0);
  std::vector<std::thread> posters;
  for (int32 s = 0; s < 4; ++s) {
    posters.emplace_back([looper, s] {
      for (int32 i = 0; i < 2500; ++i) {
        const BMessage message = Numbered('MSG ', s, i);
        EXPECT_EQ(looper->PostMessage(&message), B_OK);
      }
    });
  }
  for (auto& poster : posters)
    poster.join();
  ASSERT_TRUE(ThreadExists(thread));

  // Called with the lock from above still held, as Quit on a running looper requires.
  looper->Quit();
  // Quit returned: the thread has deleted the looper and is gone.
  EXPECT_EQ(journal.destroyed, 1);
  EXPECT_EQ(journal.destroyedIn, thread);
  EXPECT_FALSE(ThreadExists(thread));
  // None of the 10000 queued messages reached the handler.
  EXPECT_EQ(journal.Count(), 0u);
}

TEST(Looper, QuitFromAnotherThreadWhileTheLoopIsBusy)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  const thread_id thread = looper->Run();
  ASSERT_GT(thread, 0);
  std::vector<std::thread> posters;
  for (int32 s = 0; s < 4; ++s) {
    posters.emplace_back([looper, s] {
      for (int32 i = 0; i < 5000; ++i) {
        const BMessage message = Numbered('MSG ', s, i);
        EXPECT_EQ(looper->PostMessage(&message), B_OK);
      }
    });
  }
  for (auto& poster : posters)
    poster.join();
  // The lock is won at some point between two messages, so anything from none to all 20000 may
  // have been handled. The test therefore checks order but no total.
  LockAndQuit(looper);
  EXPECT_EQ(journal.destroyed, 1);
  EXPECT_FALSE(ThreadExists(thread));

  // Whatever was handled before the quit was handled in order.
  std::map<int32, int32> next;
  for (const Seen& seen : journal.seen) {
    // The map creates a missing sender's entry as 0, the first number each poster sends.
    ASSERT_EQ(seen.sequence, next[seen.sender]);
    ++next[seen.sender];
  }
}

TEST(Looper, QuitFromAHandlerEndsTheLoopAfterThatMessage)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  // All three are queued before Run, so their order is certain and 'LAST' surely waits behind
  // 'QUIT'.
  ASSERT_EQ(looper->PostMessage('FRST'), B_OK);
  ASSERT_EQ(looper->PostMessage('QUIT'), B_OK);
  ASSERT_EQ(looper->PostMessage('LAST'), B_OK);
  const thread_id thread = looper->Run();
  ASSERT_GT(thread, 0);
  // Nobody here called Quit, so there is no return from it to rely on; the destructor's record is
  // the signal.
  ASSERT_TRUE(journal.WaitForDestroyed());
  EXPECT_EQ(journal.destroyedIn, thread);
  ASSERT_EQ(journal.Count(), 2u);
  EXPECT_EQ(journal.seen[0].what, uint32('FRST'));
  // The handler that quit ran to its end, with the looper still there.
  EXPECT_EQ(journal.seen[1].what, uint32('QUIT'));
  EXPECT_TRUE(journal.seen[1].locked);
}

TEST(Looper, QuitRequestedDecidesWhetherItQuits)
{
  Journal refusing;
  auto* stays = new TestLooper(refusing, false);
  Journal agreeing;
  auto* goes = new TestLooper(agreeing, true);
  for (BLooper* looper : {static_cast<BLooper*>(stays), static_cast<BLooper*>(goes)}) {
    ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
    ASSERT_EQ(looper->PostMessage('PING'), B_OK);
    ASSERT_GT(looper->Run(), 0);
  }
  ASSERT_TRUE(agreeing.WaitForDestroyed());
  // Neither 'PING' nor the quit request itself was recorded: the request is answered through
  // QuitRequested and does not arrive in MessageReceived.
  EXPECT_EQ(agreeing.Count(), 0u);
  // 'PING' stands behind the refused request in the queue, so its arrival proves that the loop
  // went on.
  ASSERT_TRUE(refusing.WaitForCount(1));
  EXPECT_EQ(refusing.seen[0].what, uint32('PING'));
  EXPECT_EQ(refusing.destroyed, 0);
  LockAndQuit(stays);
}

TEST(Looper, QuitOnALooperThatNeverRanDeletesIt)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  ASSERT_EQ(looper->PostMessage('MSG '), B_OK);
  // There is no thread to do the work, so Quit deletes the looper in this one and the queued
  // message goes unhandled.
  looper->Quit();
  EXPECT_EQ(journal.destroyed, 1);
  EXPECT_EQ(journal.destroyedIn, Self());
  EXPECT_EQ(journal.Count(), 0u);
}

TEST(Looper, HandlersGetTheirMessagesAndPassOnTheRest)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  TestHandler handler(journal, "handler");
  TestHandler leaving(journal, "leaving");
  looper->AddHandler(&handler);
  looper->AddHandler(&leaving);
  // The looper is its own first handler, at index 0, which makes three with the two added.
  EXPECT_EQ(looper->CountHandlers(), 3);
  EXPECT_EQ(looper->HandlerAt(0), looper);
  EXPECT_EQ(looper->HandlerAt(1), &handler);
  EXPECT_EQ(looper->HandlerAt(3), nullptr);
  EXPECT_EQ(looper->IndexOf(&leaving), 2);
  EXPECT_EQ(handler.Looper(), looper);
  EXPECT_EQ(handler.NextHandler(), looper);

  // A handler of another looper cannot be a target here.
  Journal otherJournal;
  auto* other = new TestLooper(otherJournal);
  const BMessage mine('MINE');
  EXPECT_EQ(other->PostMessage(&mine, &handler), B_MISMATCHED_VALUES);
  // A handler that already belongs to a looper stays there; adding it elsewhere changes nothing.
  other->AddHandler(&handler);
  EXPECT_EQ(handler.Looper(), looper);
  other->Quit();

  ASSERT_EQ(looper->PostMessage(&mine, &handler), B_OK);
  const BMessage pass('PASS');
  ASSERT_EQ(looper->PostMessage(&pass, &handler), B_OK);
  // A handler that leaves before its message is handled never gets it.
  const BMessage gone('GONE');
  ASSERT_EQ(looper->PostMessage(&gone, &leaving), B_OK);
  // Removed with 'GONE' still queued. The message is dropped rather than given to the looper
  // instead: the third record below is 'LAST', not 'GONE'.
  EXPECT_TRUE(looper->RemoveHandler(&leaving));
  EXPECT_FALSE(looper->RemoveHandler(&leaving));
  EXPECT_FALSE(looper->RemoveHandler(looper));
  EXPECT_EQ(leaving.Looper(), nullptr);
  ASSERT_EQ(looper->PostMessage('LAST'), B_OK);

  ASSERT_GT(looper->Run(), 0);
  ASSERT_TRUE(journal.WaitForCount(3));
  EXPECT_EQ(journal.seen[0].what, uint32('MINE'));
  EXPECT_EQ(journal.seen[0].handler, "handler");
  EXPECT_EQ(journal.seen[1].what, uint32('PASS'));
  EXPECT_EQ(journal.seen[1].handler, "test looper");
  EXPECT_EQ(journal.seen[2].what, uint32('LAST'));
  LockAndQuit(looper);
  // The looper has gone; its handler stays, belonging to none.
  EXPECT_EQ(handler.Looper(), nullptr);
  EXPECT_EQ(handler.NextHandler(), nullptr);
}

TEST(Looper, RemovingOrDeletingAHandlerKeepsTheChainWhole)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  auto first = std::make_unique<TestHandler>(journal, "first");
  auto second = std::make_unique<TestHandler>(journal, "second");
  looper->AddHandler(first.get());
  looper->AddHandler(second.get());
  // The chain is now second, first, looper. Taking out first must join second to the looper, or
  // second would keep pointing at a handler that has left.
  second->SetNextHandler(first.get());
  EXPECT_TRUE(looper->RemoveHandler(first.get()));
  EXPECT_EQ(second->NextHandler(), looper);
  // Deleting a handler also takes it out of its looper, leaving just the looper itself in the
  // count.
  second.reset();
  EXPECT_EQ(looper->CountHandlers(), 1);
  looper->Quit();
}

TEST(LooperDeathTest, BrokenHandlerChainsAndDeletingARunningLooperStop)
{
  // This style runs the test program afresh for each EXPECT_DEATH rather than continuing from a
  // bare fork, which matters in a process that starts threads. The statements run in that child,
  // so what they leave behind does not touch this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Journal journal;
  EXPECT_DEATH(
    {
      auto* looper = new TestLooper(journal);
      TestHandler a(journal, "a");
      TestHandler b(journal, "b");
      looper->AddHandler(&a);
      looper->AddHandler(&b);
      a.SetNextHandler(&b);
      b.SetNextHandler(&a);
    },
    "leads back");
  // outside was never added to the looper, and a chain may only link handlers of the same one.
  EXPECT_DEATH(
    {
      auto* looper = new TestLooper(journal);
      TestHandler a(journal, "a");
      TestHandler outside(journal, "outside");
      looper->AddHandler(&a);
      a.SetNextHandler(&outside);
    },
    "another looper");
  EXPECT_DEATH(
    {
      // Locked, so that the thread waits rather than racing the destructor.
      auto* looper = new TestLooper(journal);
      looper->Lock();
      static_cast<void>(looper->Run());
      delete looper;
    },
    "use Quit");
}

TEST(Handler, LockLooperFailsCleanlyOnceTheLooperHasGone)
{
  Journal journal;
  auto* looper = new TestLooper(journal);
  TestHandler handler(journal, "handler");
  // Without a looper there is nothing to lock, so this returns false at once.
  EXPECT_FALSE(handler.LockLooper());
  looper->AddHandler(&handler);
  ASSERT_GT(looper->Run(), 0);

  ASSERT_TRUE(handler.LockLooper());
  EXPECT_TRUE(looper->IsLocked());
  std::thread other([&] { EXPECT_EQ(handler.LockLooperWithTimeout(10'000), B_TIMED_OUT); });
  other.join();
  handler.UnlockLooper();

  // A thread that keeps locking through the handler while the looper quits
  // either gets the lock of a live looper or a clean failure.
  Waiter waiter;
  bool started = false; // guarded by waiter
  std::thread locker([&] {
    // Ends only when LockLooper fails, that is, once the looper has gone; the join below depends
    // on it.
    while (handler.LockLooper()) {
      EXPECT_EQ(handler.Looper(), looper);
      waiter.Update([&] { started = true; });
      handler.UnlockLooper();
    }
  });
  // Waits for one successful round, so that the quit really meets a thread that is busy locking.
  ASSERT_TRUE(waiter.WaitUntil([&] { return started; }));
  LockAndQuit(looper);
  locker.join();
  // The error tells a missing looper apart from a busy one, which gave B_TIMED_OUT above.
  EXPECT_EQ(handler.LockLooperWithTimeout(1'000), B_BAD_PORT_ID);
}

// A looper with a pulse: absolute deadlines, each the previous one plus the
// interval, skipping those already missed.
class PulseLooper : public BLooper {
public:
  struct Pulse {
    // When the pulse was due; at is when it was really handled.
    bigtime_t deadline;
    bigtime_t at;
    bool locked;
    bool current;
    // Whether messages were still queued when the deadline was served, the proof that it did not
    // have to wait for an empty queue.
    bool messagesWaiting;
  };

  PulseLooper(Journal& journal, std::vector<Pulse>& pulses, bigtime_t interval)
      : journal(journal), pulses(pulses), interval(interval)
  {
  }
  // From another thread: starts the pulse.
  void Start()
  {
    // Stored before WakeUp: woken first, the loop could read the old 0 and go back to sleep
    // without a deadline.
    next.store(system_time() + interval);
    WakeUp();
  }

protected:
  bigtime_t NextDeadline() override
  {
    const bigtime_t deadline = next.load();
    // Zero means that Start has not been called yet.
    return deadline == 0 ? B_INFINITE_TIMEOUT : deadline;
  }
  void DeadlineReached() override
  {
    const bigtime_t now = system_time();
    const bigtime_t deadline = next.load();
    Pulse pulse{deadline, now, IsLocked(), CurrentMessage() != nullptr, IsMessageWaiting()};
    journal.waiter.Update([&] { pulses.push_back(pulse); });
    // Counted from the deadline, not from now, so lateness does not add up. With an interval of
    // 2000, a deadline of 10000 served at 15000 tries 12000 and 14000, both past, and stores
    // 16000.
    bigtime_t following = deadline + interval;
    while (following <= now)
      following += interval;
    next.store(following);
  }

private:
  Journal& journal;
  std::vector<Pulse>& pulses;
  const bigtime_t interval;
  // Atomic because Start writes it from the test's thread while the loop reads it.
  std::atomic<bigtime_t> next{0};
};

TEST(Looper, DeadlinesComeOnScheduleEvenThroughAFloodOfMessages)
{
  constexpr bigtime_t interval = 2'000;
  Journal journal;
  std::vector<PulseLooper::Pulse> pulses;
  auto* looper = new PulseLooper(journal, pulses, interval);
  // Far more work than fits between two deadlines.
  for (int32 i = 0; i < 50'000; ++i)
    ASSERT_EQ(looper->PostMessage('FLOD'), B_OK);
  ASSERT_GT(looper->Run(), 0);
  // Without a deadline the loop sleeps; WakeUp makes it see the new one.
  looper->Start();
  // Twenty pulses are enough to show drift; the wait goes through the journal's waiter, which
  // guards pulses while the looper runs.
  ASSERT_TRUE(journal.waiter.WaitUntil([&] { return pulses.size() >= 20; }));
  LockAndQuit(looper);

  const bigtime_t first = pulses[0].deadline;
  for (size_t k = 0; k < pulses.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& pulse = pulses[k];
    EXPECT_GE(pulse.at, pulse.deadline);
    // On the grid of the first deadline: no drift.
    EXPECT_EQ((pulse.deadline - first) % interval, 0);
    if (k > 0) {
      EXPECT_GT(pulse.deadline, pulses[k - 1].deadline);
    }
    EXPECT_TRUE(pulse.locked);
    // Deadlines are served between messages, with the lock but without a current message.
    EXPECT_FALSE(pulse.current);
  }
  // The first deadline came while messages still waited: the flood did not
  // hold it back.
  EXPECT_TRUE(pulses[0].messagesWaiting);
}

// A looper that sleeps on a pipe instead of the queue's condition variable,
// as the application sleeps on display events: each post writes one byte,
// unless one is already unread.
class PipeLooper : public BLooper {
public:
  PipeLooper()
  {
    EXPECT_EQ(pipe(fds), 0);
    SetWakeHook([this] {
      // exchange returns the old value, so of several posts before the next wake only the first
      // writes. The pipe thus cannot fill up and block a poster.
      if (!pending.exchange(true)) {
        writes.fetch_add(1);
        EXPECT_EQ(write(fds[1], "w", 1), 1);
      }
    });
  }
  ~PipeLooper() override
  {
    // The hook uses this object and its pipe, so it goes before the descriptors are closed.
    SetWakeHook(nullptr);
    close(fds[0]);
    close(fds[1]);
  }

  Waiter waiter;
  int32 handled = 0; // guarded by waiter
  std::atomic<int32> writes{0};
  std::atomic<int32> wakes{0};

  void MessageReceived(BMessage*) override
  {
    waiter.Update([&] { ++handled; });
  }

protected:
  void WaitForWork(bigtime_t) override
  {
    pollfd readable{fds[0], POLLIN, 0};
    // With messages already queued the timeout is 0 and poll merely picks up a leftover byte;
    // otherwise -1 sleeps until a post writes. Any result but 1 means there is no byte to read,
    // and a read would block. The deadline argument is ignored, as this looper sets none.
    if (poll(&readable, 1, IsMessageWaiting() ? 0 : -1) != 1)
      return;
    char byte;
    EXPECT_EQ(read(fds[0], &byte, 1), 1);
    wakes.fetch_add(1);
    // Cleared before the loop takes the queue, so a later post writes again.
    pending.store(false);
  }

private:
  int fds[2] = {-1, -1};
  std::atomic<bool> pending{false};
};

TEST(Looper, AWaitOfItsOwnIsWokenByEveryPost)
{
  auto* looper = new PipeLooper;
  ASSERT_GT(looper->Run(), 0);
  constexpr int32 posts = 4 * 1000;
  std::vector<std::thread> posters;
  for (int32 s = 0; s < 4; ++s) {
    posters.emplace_back([looper] {
      for (int32 i = 0; i < posts / 4; ++i)
        EXPECT_EQ(looper->PostMessage('PIPE'), B_OK);
    });
  }
  for (auto& poster : posters)
    poster.join();
  // A lost wake would leave the loop asleep in poll with messages queued, and handled would never
  // reach 4000.
  ASSERT_TRUE(looper->waiter.WaitUntil([&] { return looper->handled == posts; }));
  EXPECT_GT(looper->wakes.load(), 0);
  // Posts that find a byte pending write none, so there may be far fewer writes than posts but not
  // more.
  EXPECT_LE(looper->writes.load(), posts);
  LockAndQuit(looper);
}

} // namespace
