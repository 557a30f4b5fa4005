/*
 * Exercises how messengers find a target, deliver to it, wait for replies and behave once the
 * target is gone. Loopers run in their own threads; their handlers turn each message into a Seen
 * record and add it to a Journal, and the test thread waits on that journal before it looks at the
 * records. A looper is made with new and ends by Quit, called with its lock held, after which its
 * pointer is dead. The journal is declared first in each test because the handlers refer to it
 * until they end.
 */
#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Waiter.h"

namespace {

// What a responder saw of one message.
struct Seen {
  // Plain copies and no pointer to the message, because the looper deletes a message once it has
  // been handled.
  uint32 what = 0;
  std::string handler;
  bool isReply = false;
  uint32 previous = 0;       // the code of the message answered, if a reply
  bool waitingBefore = false; // IsSourceWaiting on arrival
  bool waitingAfter = false;  // and after it was answered
  status_t status = B_OK;    // of what the handler tried
  // What came of answering the same message a second time.
  status_t secondReply = B_OK;
  bool result = false;       // a quit request's answer
};

// Looper threads append through Update and the waiting test reads through WaitUntil, so both go
// through the same Waiter. Tests index seen directly only after waiting for the entries they need.
struct Journal {
  Waiter waiter;
  std::vector<Seen> seen;

  // Satisfied by count entries or more. Check the result before indexing seen, as the entry may
  // not be there otherwise.
  [[nodiscard]] bool WaitForCount(size_t count)
  {
    return waiter.WaitUntil([&] { return seen.size() >= count; });
  }
  void Add(const Seen& entry)
  {
    waiter.Update([&] { seen.push_back(entry); });
  }
};

// Must run before the handler answers, since waitingBefore records the state on arrival. The name
// is copied into a std::string, so the record outlives the handler.
Seen Describe(BHandler* handler, BMessage* message)
{
  Seen seen;
  seen.what = message->what;
  seen.handler = handler->Name();
  seen.isReply = message->IsReply();
  // Previous is null for a message that is no reply, so it is followed only after IsReply.
  seen.previous = message->IsReply() ? message->Previous()->what : 0;
  seen.waitingBefore = message->IsSourceWaiting();
  // Most messages have no "result"; the find then fails and the field keeps its false, so the
  // status is dropped on purpose.
  static_cast<void>(message->FindBool("result", &seen.result));
  return seen;
}

// 'ASK ' gets 'ANSR' with "answer" = "question" + 1; 'SELF' asks itself
// synchronously; 'SWAL' is swallowed unanswered; anything else it does not
// know goes down the chain (and gets B_MESSAGE_NOT_UNDERSTOOD). Everything
// is recorded.
class Responder : public BLooper {
public:
  Responder(Journal& journal, const char* name, bool agree = true)
      : BLooper(name), journal(journal), agree(agree)
  {
  }

  // The record is added last, after any reply was sent. A synchronous sender can therefore wake
  // before its question is in the journal and still has to wait for the entry.
  void MessageReceived(BMessage* message) override
  {
    Seen seen = Describe(this, message);
    switch (message->what) {
    case 'ASK ': {
      int32 question = 0;
      // Without a "question" the value stays 0 and the answer is 1, so a bare 'ASK ' code is
      // enough for tests that don't look at the number.
      static_cast<void>(message->FindInt32("question", &question));
      BMessage answer('ANSR');
      EXPECT_EQ(answer.AddInt32("answer", question + 1), B_OK);
      seen.status = message->SendReply(&answer);
      // A message can be answered once; this second try is made only to record its status.
      seen.secondReply = message->SendReply('ANSR');
      seen.waitingAfter = message->IsSourceWaiting();
      break;
    }
    case 'SELF': {
      BMessage reply;
      // Runs in the looper's own thread, the one that would have to produce the answer, so the
      // send must refuse and not wait.
      seen.status = BMessenger(this).SendMessage('ASK ', &reply);
      break;
    }
    case 'SWAL':
    // Answers that come back to this looper stop here and do not travel down the chain as unknown
    // messages.
    case 'ANSR':
    case B_REPLY:
    case B_MESSAGE_NOT_UNDERSTOOD:
      break;
    default:
      BLooper::MessageReceived(message);
    }
    journal.Add(seen);
  }

  // Consulted for a B_QUIT_REQUESTED message. A direct Quit does not ask, so a looper that
  // disagrees can still be ended by LockAndQuit.
  bool QuitRequested() override { return agree; }

private:
  Journal& journal;
  const bool agree;
};

// Records and never answers, which makes it a plain end point for messages and replies.
class Recorder : public BHandler {
public:
  Recorder(Journal& journal, const char* name) : BHandler(name), journal(journal) {}
  void MessageReceived(BMessage* message) override { journal.Add(Describe(this, message)); }

private:
  Journal& journal;
};

// Quit requires the lock. The looper deletes itself, so callers must not use the pointer
// afterwards; a failed assertion leaves only this helper, not the calling test.
void LockAndQuit(BLooper* looper)
{
  ASSERT_TRUE(looper->Lock());
  looper->Quit();
}

TEST(Messenger, TargetsAHandlerOfALooperOrNothing)
{
  Journal journal;
  // Neither looper is run, since finding a target needs no thread. A looper that has not been run
  // is still locked by the thread that made it, so adding handlers and quitting need no Lock here.
  auto* looper = new Responder(journal, "looper");
  auto* other = new Responder(journal, "other");
  Recorder inside(journal, "inside");
  Recorder outside(journal, "outside");
  looper->AddHandler(&inside);

  const struct {
    const char* what;
    const BHandler* handler;
    const BLooper* looper;
    status_t want;
  } cases[] = {
    {"nothing", nullptr, nullptr, B_BAD_VALUE},
    {"a handler in no looper", &outside, nullptr, B_BAD_HANDLER},
    {"a handler of another looper", &inside, other, B_MISMATCHED_VALUES},
    {"a handler", &inside, nullptr, B_OK},
    {"a handler and its looper", &inside, looper, B_OK},
    {"a looper", nullptr, looper, B_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a status no row expects, so the constructor has to write it.
    status_t result = B_ERROR;
    const BMessenger messenger(c.handler, c.looper, &result);
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(messenger.IsValid(), c.want == B_OK);
    BLooper* targetLooper = nullptr;
    const BHandler* target = messenger.Target(&targetLooper);
    if (c.want == B_OK) {
      // When only a looper is given, the looper itself is the target, as it is a handler too. The
      // looper is reported even where only the handler was named.
      EXPECT_EQ(target, c.handler != nullptr ? c.handler : c.looper);
      EXPECT_EQ(targetLooper, looper);
    } else {
      EXPECT_EQ(target, nullptr);
      // A failed construction leaves the same state as a default messenger, and sending through it
      // fails without any delivery.
      EXPECT_EQ(messenger, BMessenger());
      EXPECT_EQ(messenger.SendMessage('MSG '), B_BAD_PORT_ID);
    }
  }
  // Equality goes by target: naming the looper as well changes nothing, but a handler and its
  // looper are different targets.
  EXPECT_EQ(BMessenger(&inside), BMessenger(&inside, looper));
  EXPECT_FALSE(BMessenger(&inside) == BMessenger(looper));
  looper->RemoveHandler(&inside);
  looper->Quit();
  other->Quit();
}

TEST(Messenger, DeliversToItsTargetAndFailsCleanlyOnceItHasGone)
{
  Journal journal;
  auto* looper = new Responder(journal, "looper");
  // On the heap so that the test can delete it while its looper is still running.
  auto* handler = new Recorder(journal, "handler");
  looper->AddHandler(handler);
  const BMessenger toLooper(looper);
  const BMessenger toHandler(handler);
  ASSERT_GT(looper->Run(), 0);

  ASSERT_EQ(toHandler.SendMessage('HNDL'), B_OK);
  ASSERT_EQ(toLooper.SendMessage('SWAL'), B_OK);
  ASSERT_TRUE(journal.WaitForCount(2));
  // Both targets share one looper and one queue, so the records follow the order of sending.
  EXPECT_EQ(journal.seen[0].handler, "handler");
  EXPECT_EQ(journal.seen[1].handler, "looper");

  // The handler goes first: its messenger fails, the looper's still works.
  ASSERT_TRUE(toHandler.LockTarget());
  // A handler attached to a running looper may only be deleted under that looper's lock.
  // LockTarget took it, and since it is the looper that was locked, the looper is what gets
  // unlocked.
  delete handler;
  looper->Unlock();
  EXPECT_FALSE(toHandler.IsValid());
  EXPECT_EQ(toHandler.SendMessage('HNDL'), B_BAD_PORT_ID);
  EXPECT_FALSE(toHandler.LockTarget());
  EXPECT_TRUE(toLooper.IsValid());

  ASSERT_TRUE(toLooper.LockTarget());
  looper->Quit();
  EXPECT_FALSE(toLooper.IsValid());
  EXPECT_EQ(toLooper.SendMessage('SWAL'), B_BAD_PORT_ID);
  const BMessage message('SWAL');
  BMessage reply;
  EXPECT_EQ(toLooper.SendMessage(&message, &reply), B_BAD_PORT_ID);
  // Reports the missing target and does not wait out the timeout.
  EXPECT_EQ(toLooper.LockTargetWithTimeout(1'000), B_BAD_PORT_ID);
  // Set to something other than null first, so the null checked below must come from Target.
  BLooper* gone = looper;
  EXPECT_EQ(toLooper.Target(&gone), nullptr);
  EXPECT_EQ(gone, nullptr);
}

// Four threads send without pause while the looper quits. Each send must either be accepted or
// fail with B_BAD_PORT_ID.
TEST(Messenger, SendersRacingAQuitEitherDeliverOrFailCleanly)
{
  Journal journal;
  auto* looper = new Responder(journal, "looper");
  const BMessenger messenger(looper);
  ASSERT_GT(looper->Run(), 0);
  std::atomic<int32> delivered{0};
  std::atomic<bool> failedOnce{false};
  std::vector<std::thread> senders;
  for (int32 s = 0; s < 4; ++s) {
    // The lambda uses the test's locals by reference, so the threads must be joined before those
    // go out of scope. It ends only on a failed send.
    senders.emplace_back([&] {
      for (;;) {
        const status_t status = messenger.SendMessage('SWAL');
        if (status != B_OK) {
          EXPECT_EQ(status, B_BAD_PORT_ID);
          failedOnce.store(true);
          return;
        }
        delivered.fetch_add(1);
      }
    });
  }
  // More than 1000 deliveries show that the senders are well under way before the quit begins.
  ASSERT_TRUE(Waiter::PollUntil([&] { return delivered.load() > 1000; }));
  LockAndQuit(looper);
  // The joins return because sends to the quit looper fail, which ends each loop.
  for (auto& sender : senders)
    sender.join();
  EXPECT_TRUE(failedOnce.load());
}

TEST(Messenger, SynchronousSendGetsTheReply)
{
  Journal journal;
  auto* looper = new Responder(journal, "looper");
  ASSERT_GT(looper->Run(), 0);
  BMessage question('ASK ');
  ASSERT_EQ(question.AddInt32("question", 41), B_OK);
  // Filled with an old code and a stale field to show that the reply replaces the whole message:
  // 41 goes out, 42 comes back, and "stale" is gone.
  BMessage reply('OLD ');
  ASSERT_EQ(reply.AddString("stale", "x"), B_OK);

  ASSERT_EQ(BMessenger(looper).SendMessage(&question, &reply), B_OK);
  EXPECT_EQ(reply.what, uint32('ANSR'));
  int32 answer = 0;
  ASSERT_EQ(reply.FindInt32("answer", &answer), B_OK);
  EXPECT_EQ(answer, 42);
  EXPECT_FALSE(reply.HasData("stale"));
  ASSERT_TRUE(reply.IsReply());
  EXPECT_EQ(reply.Previous()->what, uint32('ASK '));
  int32 asked = 0;
  ASSERT_EQ(reply.Previous()->FindInt32("question", &asked), B_OK);
  EXPECT_EQ(asked, 41);

  // The reply is sent before the record is added, so having the reply does not mean the entry is
  // there yet.
  ASSERT_TRUE(journal.WaitForCount(1));
  const Seen& seen = journal.seen[0];
  EXPECT_TRUE(seen.waitingBefore);
  EXPECT_EQ(seen.status, B_OK);
  EXPECT_EQ(seen.secondReply, B_NOT_ALLOWED);
  EXPECT_FALSE(seen.waitingAfter);
  LockAndQuit(looper);
}

TEST(Messenger, MessagesLeftUnansweredStillGetAnAnswer)
{
  Journal journal;
  auto* looper = new Responder(journal, "looper");
  ASSERT_GT(looper->Run(), 0);
  const BMessenger messenger(looper);

  // The send itself returns B_OK in both rows, because the message was delivered; what became of
  // it is told by the code of the reply.
  const struct {
    const char* what;
    uint32 command;
    uint32 want;
  } cases[] = {
    {"swallowed by the handler", 'SWAL', B_NO_REPLY},
    {"understood by nobody", 'WHAT', B_MESSAGE_NOT_UNDERSTOOD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BMessage reply;
    ASSERT_EQ(messenger.SendMessage(c.command, &reply), B_OK);
    EXPECT_EQ(reply.what, c.want);
    ASSERT_TRUE(reply.IsReply());
    EXPECT_EQ(reply.Previous()->what, c.command);
  }

  // A message still queued when its looper quits is answered too.
  ASSERT_TRUE(looper->Lock());
  status_t status = B_ERROR;
  BMessage reply;
  // The lock held by this thread keeps the looper from handling the question, so it stays queued
  // until Quit.
  std::thread sender([&] { status = messenger.SendMessage('ASK ', &reply); });
  ASSERT_TRUE(Waiter::PollUntil([&] { return looper->IsMessageWaiting(); }));
  looper->Quit();
  // status and reply are written by the sender thread and may be read only after the join.
  sender.join();
  EXPECT_EQ(status, B_OK);
  EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
}

TEST(Messenger, SynchronousSendRefusesToWaitForItself)
{
  Journal journal;
  auto* looper = new Responder(journal, "looper");
  ASSERT_GT(looper->Run(), 0);
  const BMessenger messenger(looper);

  // From the looper's own thread.
  ASSERT_EQ(messenger.SendMessage('SELF'), B_OK);
  ASSERT_TRUE(journal.WaitForCount(1));
  EXPECT_EQ(journal.seen[0].status, B_WOULD_BLOCK);

  // From a thread that holds the looper's lock.
  ASSERT_TRUE(looper->Lock());
  BMessage reply;
  // This thread holds the lock that the looper needs to answer, so waiting would never end; the
  // send refuses at once.
  EXPECT_EQ(messenger.SendMessage('ASK ', &reply), B_WOULD_BLOCK);
  // Another thread times out instead, while the lock is held.
  std::thread other([&] {
    const BMessage question('ASK ');
    BMessage late;
    // The timeout is in microseconds, so this waits 20 milliseconds.
    EXPECT_EQ(messenger.SendMessage(&question, &late, 20'000), B_TIMED_OUT);
  });
  // Joined while the lock is still held, so that no answer can arrive within the timeout.
  other.join();
  looper->Unlock();
  // The late question is still answered, into the void.
  ASSERT_TRUE(journal.WaitForCount(2));
  // Entry 1 is the late question, right after 'SELF', so the two refused sends queued nothing.
  // Answering a sender that has stopped waiting still reports success.
  EXPECT_EQ(journal.seen[1].status, B_OK);
  LockAndQuit(looper);
}

TEST(Messenger, RepliesReachTheHandlerNamedForThem)
{
  Journal journal;
  auto* asking = new Responder(journal, "asking");
  Recorder replies(journal, "replies");
  asking->AddHandler(&replies);
  auto* answering = new Responder(journal, "answering");
  ASSERT_GT(asking->Run(), 0);
  ASSERT_GT(answering->Run(), 0);

  const BMessenger messenger(answering);
  // Given a handler in place of a reply message, the send does not wait; the answer is delivered
  // to that handler in its own looper's thread.
  ASSERT_EQ(messenger.SendMessage('ASK ', &replies), B_OK);
  // Searches by name, because the question and its answer are recorded by two threads and may land
  // in either order. Waiting here also keeps the first answer ahead of the second.
  ASSERT_TRUE(journal.waiter.WaitUntil([&] {
    for (const Seen& seen : journal.seen) {
      if (seen.handler == "replies")
        return true;
    }
    return false;
  }));
  // Posted by a looper as well, with an unknown code this time.
  const BMessage unknown('WHAT');
  ASSERT_EQ(answering->PostMessage(&unknown, nullptr, &replies), B_OK);
  // Two messages and two answers make four entries.
  ASSERT_TRUE(journal.WaitForCount(4));
  // Both loopers end before the journal is walked, so no thread can add to it during the loop.
  LockAndQuit(answering);
  LockAndQuit(asking);

  std::vector<Seen> atReplies;
  for (const Seen& seen : journal.seen) {
    if (seen.handler == "replies")
      atReplies.push_back(seen);
  }
  ASSERT_EQ(atReplies.size(), 2u);
  EXPECT_EQ(atReplies[0].what, uint32('ANSR'));
  EXPECT_TRUE(atReplies[0].isReply);
  EXPECT_EQ(atReplies[0].previous, uint32('ASK '));
  EXPECT_EQ(atReplies[1].what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
  EXPECT_EQ(atReplies[1].previous, uint32('WHAT'));
}

TEST(Messenger, AQuitRequestSaysWhetherTheLooperAgreed)
{
  Journal journal;
  auto* stays = new Responder(journal, "stays", false);
  auto* goes = new Responder(journal, "goes", true);
  ASSERT_GT(stays->Run(), 0);
  const thread_id going = goes->Run();
  ASSERT_GT(going, 0);

  BMessage reply;
  ASSERT_EQ(BMessenger(stays).SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
  EXPECT_EQ(reply.what, uint32(B_REPLY));
  // Starts as the opposite of the expected answer, so the check proves that the find wrote it. The
  // false left here serves the second request in the same way.
  bool result = true;
  ASSERT_EQ(reply.FindBool("result", &result), B_OK);
  EXPECT_FALSE(result);
  EXPECT_TRUE(BMessenger(stays).IsValid());

  // Made before the request, because the looper may delete itself after agreeing and its pointer
  // can't be used then.
  const BMessenger toGoing(goes);
  ASSERT_EQ(toGoing.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
  ASSERT_EQ(reply.FindBool("result", &result), B_OK);
  EXPECT_TRUE(result);
  // The answer can arrive before the looper is gone, hence the polling.
  ASSERT_TRUE(Waiter::PollUntil([&] { return !toGoing.IsValid(); }));
  LockAndQuit(stays);
}

// Covers a message that was never sent, which has no source, no previous message and no one to
// reply to, and then one whose reply handler is deleted before the answer is sent.
TEST(Message, RepliesNeedSomeoneToAnswer)
{
  BMessage message('LONE');
  EXPECT_FALSE(message.IsSourceWaiting());
  EXPECT_FALSE(message.IsReply());
  EXPECT_EQ(message.Previous(), nullptr);
  EXPECT_FALSE(message.ReturnAddress().IsValid());
  EXPECT_EQ(message.SendReply('ANSR'), B_BAD_PORT_ID);
  EXPECT_EQ(message.SendReply(nullptr), B_BAD_VALUE);

  // A handler named for replies that has gone by then.
  Journal journal;
  auto* looper = new Responder(journal, "looper");
  auto* replies = new Recorder(journal, "replies");
  looper->AddHandler(replies);
  // The looper is not running yet, so the message stays queued while its reply handler is deleted,
  // and the answer is bound to come too late.
  ASSERT_EQ(looper->PostMessage(&message, nullptr, replies), B_OK);
  delete replies;
  ASSERT_GT(looper->Run(), 0);
  // 'LONE' is understood by nobody; its answer finds no one.
  ASSERT_TRUE(journal.WaitForCount(1));
  // The entry is added only after the unknown message went down the chain, so its presence shows
  // that the failed answer did no harm to the looper.
  EXPECT_EQ(journal.seen[0].what, uint32('LONE'));
  LockAndQuit(looper);
}

} // namespace
