// Alerts on the headless display: synchronous and asynchronous use, the
// keys, where they open and what they draw.

#include <gtest/gtest.h>

#include <future>

#include "Alert.h"
#include "AlertIcon.h"
#include "Button.h"
#include "HeadlessDisplay.h"
#include "Invoker.h"
#include "TextView.h"

namespace {

// Runs alerts against the headless display and checks what they return, where they sit and what
// they draw. Each test builds a BAlert, starts it with Go() unless only its layout matters, finds
// its window by title with ServerWindow(), and injects keys or clicks under that id. A started
// alert deletes itself once answered, so whatever a test needs from it is read before the answer,
// and the end is seen as the id ceasing to exist. Alerts that are never started are quit by the
// test.
class AlertTest : public ::testing::Test {
protected:
  // The centre of the alert's button, in the alert's coordinates.
  static BPoint ButtonCentre(BAlert* alert, int32 index)
  {
    BRect frame = alert->ButtonAt(index)->Frame();
    // Frame() is in the coordinates of the button's parent, so one conversion through that parent
    // gives the alert's, which holds while the parent sits directly in the window.
    frame = alert->ButtonAt(index)->Parent()->ConvertToParent(frame);
    return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  }

  HeadlessDisplay display;
  Trace trace;
};

TEST_F(AlertTest, SynchronousGoReturnsTheButtonPressed)
{
  struct Case {
    const char* name;
    const char* key; // typed, or null to click
    int32 clicked;
    int32 expected;
    // Applies to every case that leaves it out; the last one passes 0 to take the shortcut away.
    char firstShortcut = B_ESCAPE;
  };
  const Case cases[] = {
      {"click first", nullptr, 0, 0},
      {"click last", nullptr, 2, 2},
      {"escape is the first button's shortcut", "\x1b", -1, 0},
      {"enter presses the default, the last", "\n", -1, 2},
      // As the close box does.
      {"escape without a shortcut closes it, choosing nothing", "\x1b", -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* alert = new BAlert(c.name, "Something happened.", "Cancel", "Later", "OK");
    alert->SetShortcut(0, c.firstShortcut);
    EXPECT_EQ(alert->Shortcut(0), c.firstShortcut);
    // Measured before Go() starts, while no other thread uses the alert.
    const BPoint centre = c.clicked >= 0 ? ButtonCentre(alert, c.clicked) : BPoint();
    // This Go() blocks until the alert is answered, so it gets a thread of its own and leaves this
    // one free to inject the answer.
    std::future<int32> result = std::async(std::launch::async, [alert] { return alert->Go(); });
    const int32 id = ServerWindow(c.name);
    ASSERT_NE(id, 0);
    EXPECT_EQ(Headless().StateOf(id).kind, WindowSpec::Kind::Dialog);
    // A timeout is the wanted result here: Go() must still be waiting when nothing has been
    // pressed.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    if (c.key != nullptr) {
      Headless().InjectKeyDown(id, c.key);
    } else {
      Headless().InjectMouseDown(id, centre);
      Headless().InjectMouseUp(id, centre);
    }
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get(), c.expected);
    // It deleted itself.
    EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(id).exists; }));
  }
}

TEST_F(AlertTest, SizedToItsTextAndCentredOnTheScreen)
{
  auto* shortAlert = new BAlert("short", "Short.", "OK");
  auto* longAlert = new BAlert("long",
                               "A much longer text that has to wrap over several lines, since it "
                               "will not fit on one line of the alert however wide the alert is.",
                               "OK");
  const BRect shortFrame = shortAlert->Frame(), longFrame = longAlert->Frame();
  EXPECT_EQ(shortFrame.Width(), longFrame.Width());
  // The long text takes lines of its own; the short one is no taller than
  // the icon beside it.
  ASSERT_GE(longAlert->TextView()->CountLines(), 3);
  const float lines = longAlert->TextView()->TextHeight(0, 2);
  EXPECT_GE(longFrame.Height(), shortFrame.Height() + lines - AlertIcon::Size);
  const BRect screen(0, 0, 1279, 799); // the headless screen
  for (const BRect& frame : {shortFrame, longFrame}) {
    // The screen's centre is 639.5 by 399.5, so a frame on whole pixels may be half a pixel off.
    EXPECT_NEAR((frame.left + frame.right) / 2, (screen.left + screen.right) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (screen.top + screen.bottom) / 2, 1);
  }
  // The button sits inside, above the bottom edge.
  EXPECT_LT(ButtonCentre(longAlert, 0).y, longFrame.Height());
  EXPECT_GT(ButtonCentre(longAlert, 0).y, longAlert->TextView()->Frame().bottom);
  QuitWindow(shortAlert);
  QuitWindow(longAlert);
}

TEST_F(AlertTest, IconsShowTheAlertsKind)
{
  struct Case {
    const char* title;
    alert_type type;
    bool bluish;
    bool yellow;
  };
  const Case cases[] = {{"info", B_INFO_ALERT, true, false}, {"warning", B_WARNING_ALERT, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto* alert = new BAlert(c.title, "Text.", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, c.type);
    ASSERT_EQ(alert->Go(nullptr), B_OK);
    const int32 id = ServerWindow(c.title);
    // Low in the icon, clear of its mark.
    const BRect icon = Locked(alert, [&] { return alert->FindView("icon")->Frame(); });
    const auto x = static_cast<int32>(icon.left + 10), y = static_cast<int32>(icon.top + 27);
    uint32 pixel = 0;
    // Polls until something other than 0 or 0xd8d8d8 is drawn at that point, and leaves the colour
    // in pixel for the checks below.
    ASSERT_TRUE(WaitFor([&] {
      const HeadlessFrame frame = Headless().FrameOf(id);
      return frame.width > x && (pixel = frame.At(x, y)) != 0 && pixel != 0xd8d8d8;
    }));
    const uint32 r = pixel >> 16, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    // Comparing with the flag also fails an icon that has the other kind's colour. For 0xffcc00, r
    // is 255, g 204 and b 0: yellow, not bluish.
    EXPECT_EQ(b > r + 50, c.bluish) << std::hex << pixel;
    EXPECT_EQ(r > 200 && g > 150 && b < 100, c.yellow) << std::hex << pixel;
    Headless().InjectKeyDown(id, "\n");
    EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(id).exists; }));
  }
}

TEST_F(AlertTest, AsynchronousGoReturnsAtOnceAndTellsTheInvoker)
{
  auto* owner = new RecordingWindow(BRect(0, 0, 49, 49), "owner", trace);
  // Set before the window's thread runs, which reads it.
  int32 which = -1;
  owner->onMessage = [&which](BMessage* message) { (void)message->FindInt32("which", &which); };
  owner->Show();
  BInvoker invoker(new BMessage('ALRT'), owner);

  auto* alert = new BAlert("async", "Go on.", "Stop", "Go on");
  alert->SetShortcut(0, B_ESCAPE);
  const BPoint centre = ButtonCentre(alert, 1);
  EXPECT_EQ(alert->Go(&invoker), B_OK);
  const int32 id = ServerWindow("async");
  Headless().InjectMouseDown(id, centre);
  Headless().InjectMouseUp(id, centre);
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got ALRT"); }));
  // The handler writes which in the owner's thread, so it is read under the owner's lock. "Go on"
  // is the second button, hence 1.
  EXPECT_TRUE(Locked(owner, [&] { return which; }) == 1);
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(id).exists; }));

  // Without an invoker nobody hears; Escape still closes it.
  auto* quiet = new BAlert("quiet", "Nothing to say.", "OK");
  quiet->SetShortcut(0, B_ESCAPE);
  EXPECT_EQ(quiet->Go(nullptr), B_OK);
  const int32 quietId = ServerWindow("quiet");
  Headless().InjectKeyDown(quietId, "\x1b");
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(quietId).exists; }));
  // Quit before the test returns, since its handler refers to the local which.
  QuitWindow(owner);
}

} // namespace
