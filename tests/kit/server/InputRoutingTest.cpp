// Which window gets each event, and in which coordinates.

#include <functional>

#include "ServerFixture.h"

using Lines = std::vector<std::string>;

// Two plain windows side by side with equal tops, so a screen point has an x that is 400 larger in
// A's coordinates than in B's: 500 - 100. The numbers expected in the tests build on these two
// frames and change if either one moves.
class InputRoutingTest : public ServerTest {
protected:
  void SetUp() override
  {
    ServerTest::SetUp();
    a = ShowWindow("A", BRect(100, 100, 299, 299));
    b = ShowWindow("B", BRect(500, 100, 699, 299));
  }

  int32 a = 0;
  int32 b = 0;
};

TEST_F(InputRoutingTest, PressCapturesTheMouseUntilTheRelease)
{
  display.InjectMouseDown(a, BPoint(10, 10));
  // B's 20,30 is screen 520,130, which is 420,30 from A's corner at 100,100. The press made A the
  // receiver, so A gets this move although B reports it.
  display.InjectMouseMoved(b, BPoint(20, 30));
  display.InjectMouseUp(b, BPoint(20, 30));
  // The release fell outside A, so A's exit comes before this first move that B gets. B sees
  // nothing of the drag itself.
  display.InjectMouseMoved(b, BPoint(21, 30));
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"A MouseDown 10,10 b1", "A MouseMoved 420,30 b1",
                                 "A MouseUp 420,30 b0", "A MouseExited", "B MouseMoved 21,30 b0"}));
}

// The display's own capture follows the keyboard focus: events of a press in
// B may come tagged with another window, in that window's coordinates.
TEST_F(InputRoutingTest, CaptureWorksFromScreenPositionsWhateverWindowReportsThem)
{
  int32 menu = ShowWindow("P", BRect(180, 390, 279, 449), false, true);
  display.InjectMouseDown(b, BPoint(50, 50));
  // The popup's corner is 180,390, so 320,-290 in it is screen 500,100, exactly B's corner and
  // therefore 0,0 in B. That point still counts as inside B, so no exit follows the release.
  display.InjectMouseMoved(menu, BPoint(320, -290));
  display.InjectMouseUp(menu, BPoint(320, -290));
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"B MouseDown 50,50 b1", "B MouseMoved 0,0 b1", "B MouseUp 0,0 b0"}));
}

TEST_F(InputRoutingTest, SecondButtonDuringAPressStaysWithThePressedWindow)
{
  display.InjectMouseDown(a, BPoint(1, 1));
  // 2,2 in B is 402,2 in A. The button states add up: primary 1 and secondary 2 make b3, and
  // releasing the primary leaves b2. The press lasts until the last button is up, not until the
  // first one is.
  display.InjectMouseDown(b, BPoint(2, 2), InputEvent::SecondaryButton);
  display.InjectMouseUp(b, BPoint(2, 2), InputEvent::PrimaryButton);
  display.InjectMouseUp(a, BPoint(3, 3), InputEvent::SecondaryButton);
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"A MouseDown 1,1 b1", "A MouseDown 402,2 b3", "A MouseUp 402,2 b2",
                                 "A MouseUp 3,3 b0"}));
}

TEST_F(InputRoutingTest, PointerLeavingAWindowExitsIt)
{
  display.InjectMouseMoved(a, BPoint(5, 5));
  // No button is down, so the move into B is enough to make A exit first, without a leave event
  // for A.
  display.InjectMouseMoved(b, BPoint(6, 6));
  display.InjectMouseLeft(b);
  display.InjectMouseLeft(a); // not on A any more: nothing
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"A MouseMoved 5,5 b0", "A MouseExited", "B MouseMoved 6,6 b0",
                                 "B MouseExited"}));
}

TEST_F(InputRoutingTest, LeavingDuringAPressWaitsForTheRelease)
{
  display.InjectMouseDown(a, BPoint(5, 5));
  // While a button is down, neither this leave nor the move to -10,5 makes A exit. Whether it does
  // is settled by where the release falls.
  display.InjectMouseLeft(a);
  display.InjectMouseMoved(a, BPoint(-10, 5));
  display.InjectMouseMoved(a, BPoint(7, 5));
  display.InjectMouseUp(a, BPoint(7, 5));
  Serve();
  // Released inside: no exit.
  EXPECT_EQ(trace.Take(), (Lines{"A MouseDown 5,5 b1", "A MouseMoved -10,5 b1",
                                 "A MouseMoved 7,5 b1", "A MouseUp 7,5 b0"}));
}

TEST_F(InputRoutingTest, ReleaseReportedForNoWindowStillEndsThePress)
{
  display.InjectMouseDown(a, BPoint(5, 5));
  // With window 0 the point is taken as a screen position: 0,0 less A's corner gives -100,-100.
  // That is outside A, so an exit follows.
  display.InjectMouseUp(0, BPoint(0, 0));
  display.InjectMouseMoved(b, BPoint(8, 8));
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"A MouseDown 5,5 b1", "A MouseUp -100,-100 b0", "A MouseExited",
                                 "B MouseMoved 8,8 b0"}));
}

TEST_F(InputRoutingTest, HiddenWindowsGetNoInput)
{
  server.HideWindow(b);
  display.InjectMouseDown(b, BPoint(1, 1));
  display.InjectMouseUp(b, BPoint(1, 1));
  display.InjectKeyDown(b, "x");
  display.InjectClose(b);
  Serve();
  EXPECT_EQ(trace.Take(), Lines{});
}

TEST_F(InputRoutingTest, WindowHiddenDuringAPressLosesTheRestOfIt)
{
  display.InjectMouseDown(a, BPoint(1, 1));
  // The press has to be routed while A is still shown. Served after the hiding, it would not reach
  // A at all.
  Serve();
  server.HideWindow(a);
  // This move and the release still belong to the press on A, so B does not get them either. The
  // release ends that press, and the next one starts afresh in B with b1.
  display.InjectMouseMoved(b, BPoint(2, 2));
  display.InjectMouseUp(b, BPoint(2, 2));
  display.InjectMouseDown(b, BPoint(3, 3));
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"A MouseDown 1,1 b1", "B MouseDown 3,3 b1"}));
}

TEST_F(InputRoutingTest, KeysGoToTheTopmostPopupFirst)
{
  // Events are routed when they are served, so serve before each change.
  display.InjectKeyDown(a, "1");
  Serve();
  int32 first = ShowWindow("P", BRect(0, 0, 9, 9), false, true);
  display.InjectKeyDown(a, "2");
  Serve();
  int32 second = ShowWindow("Q", BRect(0, 0, 9, 9), false, true);
  // The window a key is reported for does not matter while a popup is shown: B is named here, yet
  // Q, the newest popup, gets the key.
  display.InjectKeyDown(b, "3");
  display.InjectKeyUp(b, "3");
  Serve();
  server.HideWindow(second);
  display.InjectKeyDown(a, "4");
  Serve();
  server.HideWindow(first);
  display.InjectKeyDown(a, "5");
  Serve();
  EXPECT_EQ(trace.Take(),
            (Lines{"A KeyDown 1", "P KeyDown 2", "Q KeyDown 3", "Q KeyUp 3", "P KeyDown 4", "A KeyDown 5"}));
}

TEST_F(InputRoutingTest, WindowEventsReachTheirWindow)
{
  // Rectangle edges are inclusive: 300 wide from left 100 ends at 399, and 200 high from top 100
  // ends at 299, the frame checked below.
  display.InjectResize(a, 300, 200);
  display.InjectMove(b, BPoint(40, 50));
  display.InjectClose(a);
  display.InjectFocus(b, true);
  display.InjectFocus(b, false);
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"A Resized 300x200", "B Moved 40,50", "A CloseRequested",
                                 "B Activated on", "B Activated off"}));
  // The user's resize is the window's size from now on.
  EXPECT_EQ(display.StateOf(a).frame, BRect(100, 100, 399, 299));
  display.InjectMouseMoved(b, BPoint(1, 1));
  Serve();
  EXPECT_EQ(trace.Take(), Lines{"B MouseMoved 1,1 b0"});
}

// What a shown modal window lets through to the others, and to itself.
TEST_F(InputRoutingTest, ModalWindowTakesTheOthersInput)
{
  int32 modal = ShowWindow("M", BRect(300, 300, 399, 399), true);
  struct Case {
    const char* name;
    std::function<void()> inject;
    Lines expected;
  };
  const Case cases[] = {
      {"presses and releases elsewhere are dropped",
       [&] {
         // The release is dropped along with its press, so no capture is left over for the cases
         // that follow.
         display.InjectMouseDown(a, BPoint(1, 1));
         display.InjectMouseMoved(a, BPoint(2, 2));
         display.InjectMouseUp(a, BPoint(2, 2));
       },
       {}},
      {"moves elsewhere are dropped", [&] { display.InjectMouseMoved(a, BPoint(5, 5)); }, {}},
      {"keys elsewhere are dropped", [&] { display.InjectKeyDown(b, "x"); }, {}},
      {"close boxes elsewhere are dropped", [&] { display.InjectClose(a); }, {}},
      {"resizes elsewhere arrive", [&] { display.InjectResize(b, 50, 60); }, {"B Resized 50x60"}},
      {"the modal window gets its own input",
       [&] {
         display.InjectMouseDown(modal, BPoint(1, 1));
         display.InjectMouseUp(modal, BPoint(1, 1));
         display.InjectKeyDown(modal, "y");
         display.InjectClose(modal);
       },
       {"M MouseDown 1,1 b1", "M MouseUp 1,1 b0", "M KeyDown y", "M CloseRequested"}},
  };
  // The trace is emptied in each round, but the windows are shared: B stays 50x60 after its
  // resize, and the activations checked below are the sum over all the cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.inject();
    Serve();
    EXPECT_EQ(trace.Take(), c.expected);
  }

  // Only the press on another window brought the modal one forward.
  EXPECT_EQ(display.StateOf(modal).activations, 1);
  EXPECT_EQ(display.StateOf(a).activations, 0);

  // Hiding the modal window lifts the block at once, and b1 shows that the dropped presses left no
  // button counted as down.
  server.HideWindow(modal);
  display.InjectMouseDown(a, BPoint(3, 3));
  display.InjectKeyDown(a, "z");
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"A MouseDown 3,3 b1", "A KeyDown z"}));
}

TEST_F(InputRoutingTest, PopupOfAModalWindowStaysUsable)
{
  ShowWindow("M", BRect(300, 300, 399, 399), true);
  int32 menu = ShowWindow("P", BRect(300, 400, 349, 449), false, true);
  display.InjectMouseDown(menu, BPoint(4, 4));
  display.InjectMouseUp(menu, BPoint(4, 4));
  // A is blocked by M, but the popup takes the key before that matters. Without P it would be
  // dropped.
  display.InjectKeyDown(a, "k");
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"P MouseDown 4,4 b1", "P MouseUp 4,4 b0", "P KeyDown k"}));
}

TEST_F(InputRoutingTest, NewerModalWindowBlocksTheOlderOne)
{
  int32 older = ShowWindow("M", BRect(300, 300, 399, 399), true);
  int32 newer = ShowWindow("N", BRect(400, 300, 499, 399), true);
  display.InjectKeyDown(older, "o");
  display.InjectKeyDown(newer, "n");
  // An older modal window is blocked like a plain one: its press is dropped and brings N forward,
  // not M.
  display.InjectMouseDown(older, BPoint(1, 1));
  display.InjectMouseUp(older, BPoint(1, 1));
  Serve();
  EXPECT_EQ(trace.Take(), Lines{"N KeyDown n"});
  EXPECT_EQ(display.StateOf(newer).activations, 1);
  EXPECT_EQ(display.StateOf(older).activations, 0);
}

TEST_F(InputRoutingTest, PressBeforeTheModalWindowKeepsItsRelease)
{
  display.InjectMouseDown(a, BPoint(1, 1));
  // A must own the press before M is shown. Its release then still gets through, while the second
  // press begins under M and is dropped.
  Serve();
  ShowWindow("M", BRect(300, 300, 399, 399), true);
  display.InjectMouseUp(a, BPoint(1, 1));
  display.InjectMouseDown(a, BPoint(2, 2));
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"A MouseDown 1,1 b1", "A MouseUp 1,1 b0"}));
}
