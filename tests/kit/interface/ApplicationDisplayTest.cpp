// The application serving the headless display from the test's own thread,
// the main thread, with windows in threads of their own: quitting, refusals,
// the close box, pulses and drawing while the application works, cursors
// set from a window's thread.

#include "Application.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AppDefs.h"
#include "ApplicationDriver.h"
#include "Cursor.h"
#include "HeadlessDisplay.h"
#include "Messenger.h"
#include "View.h"

namespace {

constexpr const char* kSignature = "application/x.vnd.vantler-display-test";
constexpr bigtime_t kAnswerTimeout = 10'000'000;

thread_id Self() { return static_cast<thread_id>(gettid()); }

// Writes the hooks that matter here into the trace, each marked with the
// thread it ran in when that is not its window's.
class MarkView : public BView {
public:
  MarkView(BRect frame, const char* name, Trace& trace, rgb_color color,
           uint32 flags = B_WILL_DRAW)
      : BView(frame, name, B_FOLLOW_ALL_SIDES, flags), trace(trace)
  {
    SetViewColor(color);
  }
  ~MarkView() override { trace.Add(std::string(Name()) + " deleted"); }

  void DetachedFromWindow() override { Note("detached"); }
  void Draw(BRect) override
  {
    if (onDraw)
      onDraw(this);
  }
  void Pulse() override
  {
    ++pulses;
    if (onPulse)
      onPulse(this);
  }
  void MouseDown(BPoint) override
  {
    Note("down");
    if (onMouseDown)
      onMouseDown(this);
  }

  std::atomic<int32> pulses{0};
  std::function<void(BView*)> onDraw;
  std::function<void(BView*)> onPulse;
  std::function<void(BView*)> onMouseDown;

private:
  void Note(const std::string& what)
  {
    std::string line = std::string(Name()) + " " + what;
    if (Window() != nullptr && Window()->Thread() != Self())
      line += " ELSEWHERE";
    trace.Add(line);
  }

  Trace& trace;
};

// A window with one MarkView filling it; it answers QuitRequested as told
// and writes when it is asked and deleted.
class MarkWindow : public BWindow {
public:
  MarkWindow(BRect frame, const char* title, Trace& trace, rgb_color color,
             window_type type = B_TITLED_WINDOW)
      : BWindow(frame, title, type, 0), trace(trace)
  {
    view = new MarkView(Bounds(), title, trace, color);
    AddChild(view);
  }
  ~MarkWindow() override { trace.Add(std::string(Title()) + " window deleted"); }

  bool QuitRequested() override
  {
    trace.Add(std::string(Title()) + " asked" + (Thread() == Self() ? "" : " ELSEWHERE"));
    if (onQuitRequested)
      onQuitRequested();
    return allowQuit;
  }
  void MessageReceived(BMessage* message) override
  {
    int32 number = 0;
    if (message->what == 'NUMB' && message->FindInt32("number", &number) == B_OK) {
      if (number != nextNumber)
        trace.Add(std::string(Title()) + " got " + std::to_string(number) + " for " +
                  std::to_string(nextNumber));
      nextNumber = number + 1;
      return;
    }
    BWindow::MessageReceived(message);
  }

  MarkView* view;
  std::atomic<bool> allowQuit{true};
  std::function<void()> onQuitRequested;
  int32 nextNumber = 0; // window thread: the 'NUMB' expected next

private:
  Trace& trace;
};

class TestApp : public BApplication {
public:
  TestApp() : BApplication(kSignature) {}

  void MessageReceived(BMessage* message) override
  {
    if (onMessage && onMessage(message))
      return;
    BApplication::MessageReceived(message);
  }

  // Returns whether it handled the message.
  std::function<bool(BMessage*)> onMessage;
};

// Waits until the window's view colour is on the display at x, y.
bool Presents(int32 id, int32 x, int32 y, uint32 color)
{
  return WaitFor([&] {
    const HeadlessFrame frame = Headless().FrameOf(id);
    return frame.width > x && frame.height > y && frame.At(x, y) == color;
  });
}

bool AllInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
  auto at = lines.begin();
  for (const std::string& line : wanted) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end())
      return false;
  }
  return true;
}

class ApplicationDisplay : public ::testing::Test {
protected:
  void TearDown() override
  {
    for (const std::string& line : trace.Lines())
      EXPECT_EQ(line.find("ELSEWHERE"), std::string::npos) << line;
  }

  Trace trace;
};

TEST_F(ApplicationDisplay, QuitAsksTheOpenWindowsAndRunReturnsOnceTheirThreadsHaveEnded)
{
  TestApp app;
  const char* titles[] = {"red", "green", "blue"};
  const rgb_color colors[] = {make_color(255, 0, 0), make_color(0, 255, 0), make_color(0, 0, 255)};
  // Shown before Run, as a program's constructor does: the display opens
  // later, and shows them then.
  for (int i = 0; i < 3; ++i) {
    auto* window = new MarkWindow(BRect(10 + 50 * i, 10, 49 + 50 * i, 39), titles[i], trace,
                                  colors[i]);
    window->Show();
  }
  ApplicationDriver driver([&] {
    const uint32 want[] = {0xff0000, 0x00ff00, 0x0000ff};
    for (int i = 0; i < 3; ++i) {
      const int32 id = ServerWindow(titles[i]);
      ASSERT_NE(id, 0) << titles[i];
      ASSERT_TRUE(Presents(id, 39, 29, want[i])) << titles[i];
    }
    ASSERT_EQ(BMessenger(&app).SendMessage(B_QUIT_REQUESTED), B_OK);
  });
  EXPECT_EQ(app.Run(), Self());
  // Every window was asked in its thread and deleted, views and all, before
  // Run returned.
  const std::vector<std::string> lines = trace.Lines();
  for (const char* title : titles) {
    SCOPED_TRACE(title);
    const std::string name(title);
    EXPECT_TRUE(AllInOrder(lines, {name + " asked", name + " window deleted", name + " detached",
                                   name + " deleted"}));
  }
}

TEST_F(ApplicationDisplay, AWindowThatRefusesCancelsTheQuitAndKeepsWorking)
{
  TestApp app;
  auto* agreeing = new MarkWindow(BRect(0, 0, 39, 39), "agreeing", trace, make_color(0, 0, 0));
  auto* refusing = new MarkWindow(BRect(50, 0, 89, 39), "refusing", trace, make_color(9, 9, 9));
  refusing->allowQuit = false;
  agreeing->Show();
  refusing->Show();
  const BMessenger toApp(&app);
  const BMessenger toRefusing(refusing);
  ApplicationDriver driver([&] {
    const int32 id = ServerWindow("refusing");
    ASSERT_NE(id, 0);
    ASSERT_EQ(toApp.SendMessage(B_QUIT_REQUESTED), B_OK);
    ASSERT_TRUE(WaitFor([&] { return trace.Has("agreeing window deleted"); }));
    ASSERT_TRUE(WaitFor([&] { return trace.Has("refusing asked"); }));
    // The refusal reaches the application before an answer to anything
    // sent from here after the window handled one more message.
    BMessage reply;
    const BMessage sync('SYNC');
    ASSERT_EQ(toRefusing.SendMessage(&sync, &reply, kAnswerTimeout), B_OK);
    ASSERT_EQ(toApp.SendMessage(&sync, &reply, kAnswerTimeout), B_OK);
    // The application still runs the display: the window takes input.
    Headless().InjectMouseDown(id, BPoint(5, 5));
    Headless().InjectMouseUp(id, BPoint(5, 5));
    ASSERT_TRUE(WaitFor([&] { return trace.Has("refusing down"); }));
    EXPECT_FALSE(trace.Has("refusing window deleted"));
    // Asked again, it agrees and the application ends.
    refusing->allowQuit = true;
    ASSERT_EQ(toApp.SendMessage(B_QUIT_REQUESTED), B_OK);
  });
  EXPECT_EQ(app.Run(), Self());
  EXPECT_TRUE(trace.Has("refusing window deleted"));
}

TEST_F(ApplicationDisplay, TheCloseBoxAsksTheWindowWhoseAnswerMayQuitTheApplication)
{
  TestApp app;
  // As a main window does: closing it ends the program.
  auto* main = new MarkWindow(BRect(0, 0, 99, 49), "main", trace, make_color(1, 2, 3));
  main->onQuitRequested = [] { static_cast<void>(be_app->PostMessage(B_QUIT_REQUESTED)); };
  auto* other = new MarkWindow(BRect(0, 60, 99, 99), "other", trace, make_color(3, 2, 1));
  main->Show();
  other->Show();
  ApplicationDriver driver([&] {
    const int32 id = ServerWindow("main");
    ASSERT_NE(id, 0);
    ASSERT_NE(ServerWindow("other"), 0);
    Headless().InjectClose(id);
  });
  EXPECT_EQ(app.Run(), Self());
  // The window that asked to quit the application is not asked again.
  const std::vector<std::string> lines = trace.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "main asked"), 1);
  EXPECT_TRUE(trace.Has("main window deleted"));
  EXPECT_TRUE(trace.Has("other asked"));
  EXPECT_TRUE(trace.Has("other window deleted"));
}

// Keys every window takes: Control+W, and Escape in a modal window, close
// the window as its close box does; Control+Q asks the application to quit.
TEST_F(ApplicationDisplay, WindowKeysCloseTheWindowOrQuitTheApplication)
{
  TestApp app;
  auto* main = new MarkWindow(BRect(0, 0, 99, 49), "main", trace, make_color(1, 2, 3));
  auto* other = new MarkWindow(BRect(0, 60, 99, 99), "other", trace, make_color(3, 2, 1));
  main->Show();
  other->Show();
  constexpr int32 control = B_CONTROL_KEY | B_COMMAND_KEY;
  ApplicationDriver driver([&] {
    const int32 mainId = ServerWindow("main"), otherId = ServerWindow("other");
    ASSERT_NE(mainId, 0);
    ASSERT_NE(otherId, 0);
    struct Key {
      const char* bytes;
      int32 modifiers;
    };
    // None of these asks anything: the letters without Control or with
    // more held, Escape in a window that is not modal.
    const Key nothing[] = {{"w", 0}, {"q", 0}, {"w", control | B_SHIFT_KEY},
                           {"q", control | B_OPTION_KEY}, {"\x1b", 0}};
    for (const Key& key : nothing)
      Headless().InjectKeyDown(otherId, key.bytes, 0, key.modifiers);
    Headless().InjectKeyDown(otherId, "W", 0, control);
    ASSERT_TRUE(WaitFor([&] { return trace.Has("other window deleted"); }));

    auto* dialog = new MarkWindow(BRect(0, 110, 99, 149), "dialog", trace, make_color(2, 2, 2),
                                  B_MODAL_WINDOW);
    dialog->Show();
    const int32 dialogId = ServerWindow("dialog");
    ASSERT_NE(dialogId, 0);
    Headless().InjectKeyDown(dialogId, "\x1b");
    ASSERT_TRUE(WaitFor([&] { return !Headless().StateOf(dialogId).exists; }));
    EXPECT_FALSE(trace.Has("main asked"));
    Headless().InjectKeyDown(mainId, "q", 0, control);
  });
  EXPECT_EQ(app.Run(), Self());
  const std::vector<std::string> lines = trace.Lines();
  for (const char* window : {"main", "other", "dialog"})
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(window) + " asked"), 1) << window;
  EXPECT_TRUE(trace.Has("main window deleted"));
}

TEST_F(ApplicationDisplay, WindowsMadeAndQuitFromSeveralThreads)
{
  TestApp app;
  constexpr int kThreads = 4;
  constexpr int kWindowsEach = 5;
  std::atomic<int> failures{0};
  ApplicationDriver driver([&] {
    std::vector<std::thread> makers;
    for (int t = 0; t < kThreads; ++t) {
      makers.emplace_back([&, t] {
        for (int w = 0; w < kWindowsEach; ++w) {
          const std::string title = "w" + std::to_string(t) + "." + std::to_string(w);
          const uint8 shade = static_cast<uint8>(10 * t + w + 1);
          auto* window = new MarkWindow(BRect(20 * t, 20 * w, 20 * t + 29, 20 * w + 19),
                                        title.c_str(), trace, make_color(shade, 0, 0));
          window->Show();
          const int32 id = ServerWindow(title.c_str());
          if (id == 0 || !Presents(id, 5, 5, static_cast<uint32>(shade) << 16))
            ++failures;
          // Every other window is left for the application's quit.
          if (w % 2 == 0)
            QuitWindow(window);
        }
      });
    }
    for (std::thread& maker : makers)
      maker.join();
    EXPECT_EQ(be_app->PostMessage(B_QUIT_REQUESTED), B_OK);
  });
  EXPECT_EQ(app.Run(), Self());
  EXPECT_EQ(failures.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    for (int w = 0; w < kWindowsEach; ++w) {
      const std::string title = "w" + std::to_string(t) + "." + std::to_string(w);
      EXPECT_TRUE(trace.Has(title + " window deleted")) << title;
      // Only the windows left open were asked.
      EXPECT_EQ(trace.Has(title + " asked"), w % 2 == 1) << title;
    }
  }
}

TEST_F(ApplicationDisplay, PulsesKeepComingWhileTheMainThreadPosts)
{
  TestApp app;
  auto* window = new MarkWindow(BRect(0, 0, 63, 63), "pulsing", trace, make_color(0, 0, 0));
  MarkView* view = window->view;
  view->SetFlags(B_WILL_DRAW | B_PULSE_NEEDED);
  // Each pulse draws, so frames go to the display thread as it posts.
  view->onPulse = [](BView* v) {
    v->SetHighColor(0, 0, static_cast<uint8>(static_cast<MarkView*>(v)->pulses.load()));
    v->FillRect(BRect(0, 0, 7, 7));
  };
  window->SetPulseRate(2000);
  window->Show();
  const BMessenger toWindow(window);
  constexpr int32 kBurst = 50;
  int32 posted = 0; // application thread
  const bigtime_t giveUp = system_time() + kAnswerTimeout;
  // The application's thread posts in bursts, from its own messages, until
  // the window has pulsed a good many times meanwhile.
  app.onMessage = [&](BMessage* message) {
    if (message->what != 'POST')
      return false;
    for (int32 i = 0; i < kBurst; ++i) {
      BMessage number('NUMB');
      if (number.AddInt32("number", posted) != B_OK || toWindow.SendMessage(&number) != B_OK)
        return true;
      ++posted;
    }
    if (view->pulses.load() >= 50) {
      be_app->Quit();
    } else if (system_time() > giveUp) {
      trace.Add("pulses starved");
      be_app->Quit();
    } else {
      static_cast<void>(be_app->PostMessage('POST'));
    }
    return true;
  };
  ApplicationDriver driver([&] {
    ASSERT_NE(ServerWindow("pulsing"), 0);
    ASSERT_EQ(be_app->PostMessage('POST'), B_OK);
  });
  EXPECT_EQ(app.Run(), Self());
  EXPECT_GT(posted, 0);
  EXPECT_FALSE(trace.Has("pulses starved"));
  for (const std::string& line : trace.Lines())
    EXPECT_EQ(line.find("pulsing got"), std::string::npos) << line;
  EXPECT_TRUE(trace.Has("pulsing window deleted"));
}

TEST_F(ApplicationDisplay, QuittingWhileWindowsStillDraw)
{
  TestApp app;
  constexpr int kWindows = 4;
  std::vector<int32> ids;
  for (int i = 0; i < kWindows; ++i) {
    const std::string title = "drawing" + std::to_string(i);
    auto* window = new MarkWindow(BRect(40 * i, 0, 40 * i + 31, 31), title.c_str(), trace,
                                  make_color(0, 0, 0));
    window->view->SetFlags(B_WILL_DRAW | B_PULSE_NEEDED);
    window->view->onPulse = [](BView* v) {
      const auto shade = static_cast<uint8>(static_cast<MarkView*>(v)->pulses.load());
      v->SetHighColor(shade, shade, shade);
      v->FillRect(v->Bounds());
    };
    window->SetPulseRate(1000);
    window->Show();
  }
  ApplicationDriver driver([&] {
    for (int i = 0; i < kWindows; ++i) {
      const int32 id = ServerWindow(("drawing" + std::to_string(i)).c_str());
      ASSERT_NE(id, 0);
      ASSERT_TRUE(Headless().WaitForPresentCount(id, 10, kAnswerTimeout));
    }
    // Quit while every window is still drawing and presenting.
    be_app->Quit();
  });
  EXPECT_EQ(app.Run(), Self());
  for (int i = 0; i < kWindows; ++i)
    EXPECT_TRUE(trace.Has("drawing" + std::to_string(i) + " window deleted")) << i;
}

TEST_F(ApplicationDisplay, AWindowSetsTheCursorSynchronouslyFromItsThread)
{
  TestApp app;
  auto* window = new MarkWindow(BRect(0, 0, 39, 39), "cursor", trace, make_color(0, 0, 0));
  std::vector<uint8> data(B_HAND_CURSOR, B_HAND_CURSOR + 68);
  data[2] = 4; // hot spot row
  data[3] = 6; // and column
  const BCursor cursor(data.data());
  window->view->onMouseDown = [&](BView*) {
    be_app->SetCursor(&cursor, true);
    const HeadlessCursor shown = Headless().Cursor();
    trace.Add(!shown.system && shown.bitmap.hotX == 6 && shown.bitmap.hotY == 4
                  ? "cursor shown"
                  : "cursor not shown");
    // The standard pointer is the desktop's own.
    be_app->SetCursor(B_HAND_CURSOR);
  };
  window->Show();
  ApplicationDriver driver([&] {
    const int32 id = ServerWindow("cursor");
    ASSERT_NE(id, 0);
    Headless().InjectMouseDown(id, BPoint(3, 3));
    Headless().InjectMouseUp(id, BPoint(3, 3));
    ASSERT_TRUE(WaitFor([&] { return trace.Has("cursor shown") || trace.Has("cursor not shown"); }));
    ASSERT_TRUE(WaitFor([&] {
      const HeadlessCursor shown = Headless().Cursor();
      return shown.system && shown.systemCursor == SystemCursor::Arrow;
    }));
    be_app->Quit();
  });
  EXPECT_EQ(app.Run(), Self());
  EXPECT_TRUE(trace.Has("cursor shown"));
}

} // namespace
