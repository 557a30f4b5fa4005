/*
 * Tests a BApplication's life from construction through Run to quitting, against a headless
 * display. Run holds the test's thread until the application quits, so the steps that must happen
 * meanwhile sit in an ApplicationDriver made just before it. The application and the loopers write
 * what happens to them into a shared Journal; drivers wait on its entries and the test checks them
 * after Run. The journal is declared before the application, so it outlives the hooks that write
 * to it. A message sent with a reply serves as a barrier: its answer shows that the loop has got
 * that far.
 */
#include <AppDefs.h>
#include <Application.h>
#include <Cursor.h>
#include <Entry.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <MimeType.h>
#include <Path.h>
#include <Roster.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationDriver.h"
#include "HeadlessBackend.h"
#include "Journal.h"
#include "Waiter.h"

namespace {

constexpr const char* kSignature = "application/x.vnd.tolvane.vantler";
// How long a step of a driver waits for the application to answer.
constexpr bigtime_t kAnswerTimeout = 10'000'000;

// The kernel's thread id, which the tests expect to equal the id that Run returns and that
// app_info carries.
thread_id Self() { return static_cast<thread_id>(gettid()); }

// 'PING' as "PING".
std::string Code(uint32 what)
{
  // Each cast keeps the low byte of the shifted value, so the first character comes from the top
  // byte: 'PING' is 0x50494E47, and 0x50, 0x49, 0x4E, 0x47 give P, I, N, G.
  return {static_cast<char>(what >> 24), static_cast<char>(what >> 16),
          static_cast<char>(what >> 8), static_cast<char>(what)};
}

// Records its hooks in the journal and answers QuitRequested with a fixed value, so a test can
// choose whether a quit request is granted.
class TestApp : public BApplication {
public:
  explicit TestApp(Journal& journal, bool agree = true)
      : BApplication(kSignature), journal(journal), agree(agree)
  {
  }

  void ReadyToRun() override
  {
    // ReadyToRun has to come from the loop: on the thread that runs the application, with the
    // looper locked. Either condition failing gives the other entry.
    journal.Add(Thread() == Self() && IsLocked() ? "ready in the loop" : "ready elsewhere");
  }
  void MessageReceived(BMessage* message) override
  {
    journal.Add("app " + Code(message->what));
    // Passing the message on lets the base class answer codes it does not know with
    // B_MESSAGE_NOT_UNDERSTOOD, the reply that drivers wait for.
    BApplication::MessageReceived(message);
  }
  bool QuitRequested() override
  {
    journal.Add("app asked");
    return agree;
  }

private:
  Journal& journal;
  const bool agree;
};

// A looper standing for a window: asked to quit, it answers as told.
class Window : public BLooper {
public:
  Window(Journal& journal, const char* name, bool agree = true)
      : BLooper(name), journal(journal), agree(agree)
  {
  }
  // This entry is how a test learns that the looper is gone. The base part is still alive here, so
  // Name() can be used.
  ~Window() override { journal.Add(std::string(Name()) + " deleted"); }
  bool QuitRequested() override
  {
    journal.Add(std::string(Name()) + " asked");
    return agree;
  }

private:
  Journal& journal;
  const bool agree;
};

// A cursor of one black pixel at the hot spot, row and column given.
std::vector<uint8> DotCursor(uint8 row, uint8 column)
{
  // Four header bytes, then 32 of image and 32 of mask, two bytes to a row. Row and column must be
  // below 16; row 15, column 15 reaches the last image byte, 35, and the last mask byte, 67.
  std::vector<uint8> data(68, 0);
  data[0] = 16;
  data[1] = 1;
  data[2] = row;
  data[3] = column;
  // The leftmost pixel is the high bit. Row 7, column 9 gives bit 0x40 in byte 4 + 14 + 1 = 19 of
  // the image and byte 36 + 14 + 1 = 51 of the mask.
  const uint8 bit = static_cast<uint8>(0x80 >> (column % 8));
  data[4 + 2 * row + column / 8] = bit;
  data[36 + 2 * row + column / 8] = bit;
  return data;
}

// Whether the display shows exactly that cursor.
bool Shows(const BCursor& cursor)
{
  // One copy is taken so that all the comparisons look at the same state. A system cursor never
  // matches, whatever its bitmap holds.
  const HeadlessCursor shown = HeadlessBackend::Default().Cursor();
  return !shown.system && shown.bitmap.hotX == cursor.HotSpotX() &&
         shown.bitmap.hotY == cursor.HotSpotY() &&
         std::memcmp(shown.bitmap.image, cursor.Image(), 32) == 0 &&
         std::memcmp(shown.bitmap.mask, cursor.Mask(), 32) == 0;
}

// posix ids of the program file, to compare with what the kit names.
bool SameFile(const char* a, const char* b)
{
  // Compares device and inode, not names, so a path and the link /proc/self/exe can match. A file
  // that cannot be examined counts as different.
  struct stat first, second;
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

TEST(Application, IsBeAppFromConstructionToDeletion)
{
  EXPECT_EQ(be_app, nullptr);
  {
    Journal journal;
    TestApp app(journal);
    EXPECT_EQ(be_app, &app);
    EXPECT_EQ(app.InitCheck(), B_OK);
    EXPECT_STREQ(app.Signature(), kSignature);
  }
  EXPECT_EQ(be_app, nullptr);
}

TEST(Application, SignatureMustBeAnApplicationType)
{
  // The prefix alone is 12 characters, so the whole exceeds B_MIME_TYPE_LENGTH by 12 whatever that
  // constant is.
  const std::string tooLong = "application/" + std::string(B_MIME_TYPE_LENGTH, 'x');
  const struct {
    const char* signature;
    status_t want;
  } cases[] = {
    {kSignature, B_OK},
    {"application/x.vnd.Test-App", B_OK},
    {"Application/X.Mixed", B_OK},
    {nullptr, B_BAD_VALUE},
    {"", B_BAD_VALUE},
    {"application/", B_BAD_VALUE},
    {"text/plain", B_BAD_VALUE},
    {"application/two words", B_BAD_VALUE},
    {"application/a/b", B_BAD_VALUE},
    {"application/a;b", B_BAD_VALUE},
    {tooLong.c_str(), B_BAD_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature != nullptr ? c.signature : "(null)");
    // Starts as a value no case expects, so a constructor that left it unset would fail the
    // comparison.
    status_t error = B_ERROR;
    BApplication app(c.signature, &error);
    EXPECT_EQ(error, c.want);
    EXPECT_EQ(app.InitCheck(), c.want);
    // Run is tried for refused signatures only, where it returns the error at once. With a good
    // one it would enter the loop, and nothing here would end it.
    if (c.want != B_OK) {
      EXPECT_EQ(app.Run(), c.want);
    }
  }
}

TEST(ApplicationDeathTest, OnlyOneAtATime)
{
  // This style starts the test program afresh for the child instead of carrying on from a fork,
  // which suits a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BApplication first(kSignature);
  EXPECT_DEATH(BApplication second("application/x-second"), "second application");
}

TEST(Application, RunsInTheCallingThreadUntilAQuitRequestIsGranted)
{
  Journal journal;
  TestApp app(journal);
  // Posted before Run, yet B_READY_TO_RUN comes first.
  ASSERT_EQ(app.PostMessage('EARL'), B_OK);
  ApplicationDriver driver([&] {
    ASSERT_TRUE(journal.WaitFor("app EARL"));
    ASSERT_EQ(BMessenger(&app).SendMessage(B_QUIT_REQUESTED), B_OK);
  });
  EXPECT_EQ(app.Run(), Self());
  // Stops the test before the indexing below could read past the end of a short journal.
  ASSERT_GE(journal.events.size(), 3u);
  EXPECT_EQ(journal.events[0], "ready in the loop");
  EXPECT_EQ(journal.events[1], "app EARL");
  EXPECT_EQ(journal.events[2], "app asked");
  // An application runs once: a second Run is refused even after the first has ended.
  EXPECT_EQ(app.Run(), B_BUSY);
}

TEST(Application, KeepsRunningWhenItsQuitRequestedRefuses)
{
  Journal journal;
  TestApp app(journal, false);
  ApplicationDriver driver([&] {
    const BMessenger messenger(&app);
    ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
    // The application still answers afterwards; Quit ends it regardless.
    const BMessage ping('PING');
    BMessage reply;
    ASSERT_EQ(messenger.SendMessage(&ping, &reply, kAnswerTimeout), B_OK);
    EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
    // Quit does not consult QuitRequested, so it ends even an application that refuses.
    app.Quit();
  });
  EXPECT_EQ(app.Run(), Self());
  EXPECT_TRUE(journal.Has("app asked"));
  EXPECT_TRUE(journal.Has("app PING"));
}

TEST(Application, QuitAsksEveryLooperAndRunWaitsForTheirThreads)
{
  Journal journal;
  TestApp app(journal);
  std::vector<Window*> windows;
  for (const char* name : {"first", "second", "third"}) {
    // Nothing here deletes the loopers; they delete themselves when they quit. The pointers are
    // therefore stale once Run has returned, and only the journal is consulted then.
    windows.push_back(new Window(journal, name));
    ASSERT_GT(windows.back()->Run(), 0);
  }
  ApplicationDriver driver([&] { app.Quit(); });
  EXPECT_EQ(app.Run(), Self());
  // Run returned after every window had been asked and deleted.
  for (const char* name : {"first", "second", "third"}) {
    EXPECT_TRUE(journal.Has(std::string(name) + " asked")) << name;
    EXPECT_TRUE(journal.Has(std::string(name) + " deleted")) << name;
  }
  // Quit called directly asks the loopers but not the application itself, unlike a
  // B_QUIT_REQUESTED message.
  EXPECT_FALSE(journal.Has("app asked"));
}

TEST(Application, ALooperThatRefusesStopsTheQuitting)
{
  Journal journal;
  TestApp app(journal);
  auto* agreeing = new Window(journal, "agreeing");
  auto* refusing = new Window(journal, "refusing", false);
  ASSERT_GT(agreeing->Run(), 0);
  ASSERT_GT(refusing->Run(), 0);
  const BMessenger toApp(&app);
  const BMessenger toRefusing(refusing);
  ApplicationDriver driver([&] {
    ASSERT_EQ(toApp.SendMessage(B_QUIT_REQUESTED), B_OK);
    ASSERT_TRUE(journal.WaitFor("agreeing deleted"));
    ASSERT_TRUE(journal.WaitFor("refusing asked"));
    // Once the refusing window has handled a later message, its refusal is
    // queued at the application ahead of anything sent from here on.
    const BMessage sync('SYNC'), ping('PING'), stay('STAY');
    BMessage reply;
    ASSERT_EQ(toRefusing.SendMessage(&sync, &reply, kAnswerTimeout), B_OK);
    // The answer to this ping shows that the application has passed the queued refusal and is
    // still running.
    ASSERT_EQ(toApp.SendMessage(&ping, &reply, kAnswerTimeout), B_OK);
    // The last window goes; the application, no longer quitting, stays.
    ASSERT_TRUE(toRefusing.LockTarget());
    // Called with the looper locked, Quit ends it without asking again, so its fixed refusal does
    // not matter.
    refusing->Quit();
    ASSERT_TRUE(journal.WaitFor("refusing deleted"));
    ASSERT_EQ(toApp.SendMessage(&stay, &reply, kAnswerTimeout), B_OK);
    app.Quit();
  });
  EXPECT_EQ(app.Run(), Self());
  EXPECT_TRUE(journal.Has("app STAY"));
}

TEST(Application, GetAppInfoNamesTheProgramFile)
{
  Journal journal;
  TestApp app(journal);
  EXPECT_EQ(app.GetAppInfo(nullptr), B_BAD_VALUE);
  app_info before;
  ASSERT_EQ(app.GetAppInfo(&before), B_OK);
  // No thread runs the loop before Run; the driver below sees the id filled in.
  EXPECT_EQ(before.thread, B_BAD_THREAD_ID);
  EXPECT_STREQ(before.signature, kSignature);

  BEntry entry(&before.ref);
  ASSERT_EQ(entry.InitCheck(), B_OK);
  EXPECT_TRUE(entry.IsFile());
  BPath path;
  ASSERT_EQ(entry.GetPath(&path), B_OK);
  EXPECT_TRUE(SameFile(path.Path(), "/proc/self/exe")) << path.Path();
  // The test program's file name is fixed here and in the display failure test's pattern, so
  // renaming it means changing both.
  EXPECT_STREQ(before.ref.name, "app_kit_tests");
  // The MIME database knows the program file by the signature, for its
  // icons.
  entry_ref hint;
  ASSERT_EQ(BMimeType(kSignature).GetAppHint(&hint), B_OK);
  EXPECT_TRUE(hint == before.ref);
  // Its folder holds the add-on folder the program looks in.
  BEntry folder;
  ASSERT_EQ(entry.GetParent(&folder), B_OK);
  BPath addons;
  ASSERT_EQ(folder.GetPath(&addons), B_OK);
  ASSERT_EQ(addons.Append("add-ons"), B_OK);
  // The build has to put an add-ons folder beside the test program for this to hold.
  EXPECT_TRUE(BEntry(addons.Path()).IsDirectory()) << addons.Path();

  app_info during;
  ApplicationDriver driver([&] {
    const BMessage info('INFO');
    BMessage reply;
    // The reply proves that the loop is running, so the thread id is set by the time the info is
    // read.
    ASSERT_EQ(BMessenger(&app).SendMessage(&info, &reply, kAnswerTimeout), B_OK);
    ASSERT_EQ(app.GetAppInfo(&during), B_OK);
    app.Quit();
  });
  EXPECT_EQ(app.Run(), Self());
  EXPECT_EQ(during.thread, Self());
  EXPECT_EQ(during.ref, before.ref);
}

TEST(ApplicationDeathTest, WithoutADisplayRunSaysWhyInOneLineAndExits)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Journal journal;
  TestApp app(journal);
  // The statement runs in a child process, so making the display unavailable does not reach later
  // tests. The pattern allows exactly one line, ended by a newline.
  EXPECT_EXIT(
      {
        HeadlessBackend::Default().SetDisplayAvailable(false);
        app.Run();
      },
      testing::ExitedWithCode(1), "^app_kit_tests: cannot open a display: [^\n]+\n$");
}

TEST(Application, RunServesTheDisplayWhileItRuns)
{
  HeadlessBackend& display = HeadlessBackend::Default();
  // The three dots differ in place, so Shows can tell which request reached the display.
  const auto early = DotCursor(3, 4);
  const auto fromDriver = DotCursor(7, 9);
  const auto fromTheLoop = DotCursor(12, 1);
  const BCursor earlyCursor(early.data()), driverCursor(fromDriver.data()),
      loopCursor(fromTheLoop.data());

  class CursorApp : public TestApp {
  public:
    CursorApp(Journal& journal, const BCursor& early, const BCursor& loop)
        : TestApp(journal), journal(journal), early(early), loop(loop)
    {
    }
    void ReadyToRun() override
    {
      // What was asked before Run is carried out once the display opens.
      journal.Add(Shows(early) ? "early cursor shown" : "early cursor missing");
    }
    void MessageReceived(BMessage* message) override
    {
      if (message->what != 'CURS') {
        TestApp::MessageReceived(message);
        return;
      }
      // The loop's own thread is the display thread: no wait for itself.
      SetCursor(&loop, true);
      journal.Add(Shows(loop) ? "loop cursor shown" : "loop cursor missing");
    }

  private:
    Journal& journal;
    // References only: the cursors are declared before the application in the test and so outlive
    // it.
    const BCursor& early;
    const BCursor& loop;
  };

  Journal journal;
  CursorApp app(journal, earlyCursor, loopCursor);
  // Before Run nothing serves the display, and a synchronous call does not wait.
  app.SetCursor(&earlyCursor, true);
  ApplicationDriver driver([&] {
    ASSERT_TRUE(journal.WaitFor("early cursor shown"));
    // The second argument makes the call wait until the display has carried it out, so the result
    // can be checked on the next line.
    app.SetCursor(&driverCursor, true);
    EXPECT_TRUE(Shows(driverCursor));
    app.SetCursor(B_HAND_CURSOR);
    // The call above did not ask to wait, so the change is polled for. The kit's B_HAND_CURSOR is
    // expected to appear as the display's Arrow.
    ASSERT_TRUE(Waiter::PollUntil([&] {
      const HeadlessCursor shown = display.Cursor();
      return shown.system && shown.systemCursor == SystemCursor::Arrow;
    }));
    const BMessage set('CURS');
    BMessage reply;
    ASSERT_EQ(BMessenger(&app).SendMessage(&set, &reply, kAnswerTimeout), B_OK);
    app.Quit();
  });
  EXPECT_EQ(app.Run(), Self());
  EXPECT_TRUE(journal.Has("early cursor shown"));
  EXPECT_TRUE(journal.Has("loop cursor shown"));

  // Run closed the display: a synchronous call from another thread returns.
  auto after = std::async(std::launch::async, [&] { app.SetCursor(&driverCursor, true); });
  // The limit turns a call that waits for a closed display into a failure. The future is destroyed
  // before the application, and its destructor waits for the call to finish.
  EXPECT_EQ(after.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

} // namespace
