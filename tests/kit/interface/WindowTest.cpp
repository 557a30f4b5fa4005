// Windows on the headless display: hooks, their order and thread, pixels
// presented, input with transits, pulses, resizing and quitting.

#include "Window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Bitmap.h"
#include "HeadlessDisplay.h"
#include "Message.h"
#include "View.h"

namespace {

// The casts drop the fraction, so 5.9 is written as "5". The expected lines can be exact because
// the mouse tests inject whole pixels over views placed at whole pixels.
std::string Point(BPoint p)
{
  return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
}

// B_OUTSIDE_VIEW has no case of its own: it and an unexpected code both read "outside".
const char* TransitName(uint32 transit)
{
  switch (transit) {
  case B_ENTERED_VIEW: return "entered";
  case B_INSIDE_VIEW: return "inside";
  case B_EXITED_VIEW: return "exited";
  default: return "outside";
  }
}

// A view that writes its hooks into the trace, and notes a hook that runs
// outside the window's thread or without its lock.
class TraceView : public BView {
public:
  TraceView(BRect frame, const char* name, Trace& trace, uint32 mode = B_FOLLOW_NONE,
            uint32 flags = B_WILL_DRAW)
      : BView(frame, name, mode, flags), trace(trace)
  {
  }
  // Written straight to the trace rather than through Note(), so the line carries no lock or
  // thread suffix. Name() still works here because the BView base is destroyed after this body.
  ~TraceView() override { trace.Add(std::string(Name()) + " deleted"); }

  // These two hooks leave out the thread check, since AddChild() before Show() attaches a view
  // from the test's own thread. The lock is still noted.
  void AttachedToWindow() override { Note("attached"); }
  void DetachedFromWindow() override { Note("detached"); }
  // The line is recorded before the drawing runs, so seeing "v draw" in the trace does not mean
  // that the pixels are there yet. Tests that look at pixels wait for the frame as well.
  void Draw(BRect) override
  {
    Note("draw", true);
    if (drawing)
      drawing(this);
  }
  void Pulse() override { Note("pulse", true); }
  void FrameResized(float w, float h) override
  {
    Note("resized " + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)), true);
  }
  void MouseDown(BPoint where) override
  {
    // Stays 0 when the message has no "buttons" field, which then shows as "b0" in the trace
    // instead of the expected "b1".
    int32 buttons = 0;
    (void)Window()->CurrentMessage()->FindInt32("buttons", &buttons);
    Note("down " + Point(where) + " b" + std::to_string(buttons), true);
    // The mask is asked for from inside the press hook, and it holds until the button is released.
    if (grab)
      SetMouseEventMask(B_POINTER_EVENTS);
  }
  void MouseUp(BPoint where) override { Note("up " + Point(where), true); }
  void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
  {
    Note("moved " + Point(where) + " " + TransitName(transit), true);
  }

  std::function<void(BView*)> drawing;
  bool grab = false;

private:
  // Suffixes are added to the line instead of failing at once, because hooks run in other threads
  // than the test body. A comparison with the plain text then fails, as "a moved 5,5 entered
  // UNLOCKED" is not "a moved 5,5 entered".
  void Note(const std::string& what, bool windowThread = false)
  {
    std::string line = std::string(Name()) + " " + what;
    // A view with no window counts as unlocked too, and the null test must come first because
    // IsLocked() needs a window.
    if (Window() == nullptr || !Window()->IsLocked())
      line += " UNLOCKED";
    // The window's Thread() is compared with the kernel's id of the running thread, so this works
    // where thread_id holds such ids.
    if (windowThread && Window() != nullptr && Window()->Thread() != static_cast<thread_id>(gettid()))
      line += " ELSEWHERE";
    trace.Add(line);
  }

  // Held by reference: the trace must outlive the view, whose destructor still writes to it.
  Trace& trace;
};

// Records the window's own hooks in the same trace as its views, so their relative order can be
// checked. It also lets a test run code inside the window's message handling through onDraw.
class TraceWindow : public BWindow {
public:
  TraceWindow(BRect frame, const char* title, Trace& trace, window_type type = B_TITLED_WINDOW)
      : BWindow(frame, title, type, 0), trace(trace)
  {
  }
  ~TraceWindow() override { trace.Add(std::string(Title()) + " deleted"); }
  // Sizes follow the kit's inclusive rectangles and are one less than the pixel count: a window
  // made 140 by 100 pixels reports "139x99".
  void FrameResized(float w, float h) override
  {
    trace.Add(std::string(Title()) + " resized " + std::to_string(static_cast<int>(w)) + "x" +
              std::to_string(static_cast<int>(h)));
  }
  // The request is recorded before the answer is given, so a refused close leaves a line as well.
  bool QuitRequested() override
  {
    trace.Add(std::string(Title()) + " quit requested");
    return allowQuit;
  }
  // A 'DRAW' message runs onDraw and stops there. Other messages, and 'DRAW' while onDraw is
  // empty, go on to BWindow.
  void MessageReceived(BMessage* message) override
  {
    if (message->what == 'DRAW' && onDraw) {
      onDraw();
      return;
    }
    BWindow::MessageReceived(message);
  }

  // Atomic because a test changes it while the window is running and QuitRequested() reads it.
  std::atomic<bool> allowQuit{true};
  // Not guarded, so set it before posting the 'DRAW' message that uses it, as the tests do.
  std::function<void()> onDraw;

private:
  Trace& trace;
};

// Members are destroyed in reverse order, so the trace goes before the display. A test must
// therefore see its windows gone before it returns, or a late hook would write into a destroyed
// trace.
class WindowTest : public ::testing::Test {
protected:
  HeadlessDisplay display;
  Trace trace;
};

TEST_F(WindowTest, ShowDrawsTheViewsAndPresentsThem)
{
  auto* window = new TraceWindow(BRect(100, 100, 139, 129), "draws", trace);
  auto* view = new TraceView(BRect(10, 10, 19, 19), "v", trace);
  view->SetViewColor(255, 0, 0);
  // View coordinates: 2 to 3 in a view placed at 10, 10 are the window's pixels 12 to 13. So 13,
  // 13 is blue below, while 14, 14 is the view's red again.
  view->drawing = [](BView* v) {
    v->SetHighColor(0, 0, 255);
    v->FillRect(BRect(2, 2, 3, 3));
  };
  window->AddChild(view);
  window->Show();
  const int32 id = ServerWindow("draws");
  ASSERT_NE(id, 0);
  // Inclusive frame: 100..139 is 40 pixels.
  EXPECT_EQ(Headless().StateOf(id).frame, BRect(100, 100, 139, 129));
  ASSERT_TRUE(WaitFor([&] { return trace.Has("v draw"); }));
  // The hook's line comes before the pixels, so the frame is polled until it has its full size and
  // the blue square.
  ASSERT_TRUE(WaitFor([&] {
    const HeadlessFrame frame = Headless().FrameOf(id);
    return frame.width == 40 && frame.height == 30 && frame.At(12, 12) == 0x0000ff;
  }));
  // One copy of the frame serves the checks that follow, so they look at the same presentation.
  const HeadlessFrame frame = Headless().FrameOf(id);
  EXPECT_EQ(frame.At(10, 10), 0xff0000u);
  EXPECT_EQ(frame.At(19, 19), 0xff0000u);
  EXPECT_EQ(frame.At(13, 13), 0x0000ffu);
  EXPECT_EQ(frame.At(14, 14), 0xff0000u);
  // What no view covers shows the window's own panel grey.
  const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
  EXPECT_EQ(frame.At(20, 20), uint32{panel.red} << 16 | uint32{panel.green} << 8 | panel.blue);
  QuitWindow(window);
  EXPECT_EQ(trace.Lines().front(), "v attached UNLOCKED"); // added before Show, unlocked
  EXPECT_TRUE(trace.Has("v detached"));
  EXPECT_TRUE(trace.Has("v deleted"));
  EXPECT_TRUE(trace.Has("draws deleted"));
  // Scanned after quitting, so the lines of the teardown are covered too.
  for (const std::string& line : trace.Lines())
    EXPECT_EQ(line.find("ELSEWHERE"), std::string::npos) << line;
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(id).exists; }));
}

TEST_F(WindowTest, DrawingOutsideDrawIsPresentedWhenTheMessageEnds)
{
  auto* window = new TraceWindow(BRect(0, 0, 99, 99), "outside", trace);
  auto* view = new TraceView(BRect(20, 20, 79, 79), "v", trace);
  view->SetViewColor(255, 255, 255);
  window->AddChild(view);
  window->Show();
  const int32 id = ServerWindow("outside");
  // The first full presentation has to be over before the list of presented rectangles is emptied.
  // Otherwise its large area would count as part of the later change.
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).width == 100 && Headless().FrameOf(id).At(50, 50) == 0xffffff; }));
  (void)Headless().TakePresented(id);
  // In window pixels this is 25, 26 to 27, 28, the view's origin of 20, 20 added. Nothing here
  // invalidates or flushes, so the presentation has to come from the end of the message.
  window->onDraw = [view] {
    view->SetHighColor(0, 128, 0);
    view->FillRect(BRect(5, 6, 7, 8));
  };
  ASSERT_EQ(window->PostMessage('DRAW'), B_OK);
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).At(25, 26) == 0x008000; }));
  // Column 28 is the first one right of the fill and must still be white.
  EXPECT_EQ(Headless().FrameOf(id).At(28, 26), 0xffffffu);
  // Only what changed went to the screen.
  const std::vector<BRect> presented = Headless().TakePresented(id);
  // Without this check an empty list would let the loop below pass without testing anything.
  ASSERT_FALSE(presented.empty());
  // Containment rather than equality, so the change may arrive as several smaller rectangles.
  for (const BRect& r : presented)
    EXPECT_TRUE(BRect(25, 26, 27, 28).Contains(r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  QuitWindow(window);
}

TEST_F(WindowTest, TransparentViewColourIsNeverErased)
{
  auto* window = new TraceWindow(BRect(0, 0, 59, 59), "transparent", trace);
  auto* parent = new TraceView(BRect(0, 0, 59, 59), "parent", trace);
  parent->SetViewColor(0, 255, 0);
  // This view sets no drawing function, so its Draw() paints nothing. Red filled into it from
  // outside can survive an update only if the update does not erase it.
  auto* glass = new TraceView(BRect(10, 10, 29, 29), "glass", trace);
  glass->SetViewColor(B_TRANSPARENT_COLOR);
  parent->AddChild(glass);
  window->AddChild(parent);
  // The red is painted first and both views are invalidated afterwards. ChildAt(0) is the parent,
  // whose green would show at 15, 15 if its update painted over the glass.
  window->onDraw = [glass] {
    glass->SetHighColor(255, 0, 0);
    glass->FillRect(glass->Bounds());
    glass->Invalidate();
    glass->Window()->ChildAt(0)->Invalidate();
  };
  window->Show();
  const int32 id = ServerWindow("transparent");
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).width == 60 && Headless().FrameOf(id).At(5, 5) == 0x00ff00; }));
  ASSERT_EQ(window->PostMessage('DRAW'), B_OK);
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).At(15, 15) == 0xff0000; }));
  // Both updated after the red fill: the parent around the glass, the glass
  // itself not erased.
  ASSERT_TRUE(WaitFor([&] {
    // The first "glass draw" comes from showing the window, so the second one tells that the
    // update asked for by Invalidate() has reached the view.
    int n = 0;
    for (const std::string& line : trace.Lines())
      n += line == "glass draw";
    return n >= 2;
  }));
  const HeadlessFrame frame = Headless().FrameOf(id);
  EXPECT_EQ(frame.At(15, 15), 0xff0000u);
  // The glass covers 10 to 29 inclusive: 29, 29 is its last pixel and 30, 30 the first of the
  // parent beyond it.
  EXPECT_EQ(frame.At(29, 29), 0xff0000u);
  EXPECT_EQ(frame.At(30, 30), 0x00ff00u);
  QuitWindow(window);
}

// A bitmap that a view shows unscaled keeps its own memory and layout for
// its whole life, whatever the window does, and reaches the window only
// when drawn. Here it is one column and one row larger than the view that
// shows it (as a chart's is), the view at a fractional x, and a neighbour
// lies where the extra column falls.
TEST_F(WindowTest, ABitmapShownInAViewKeepsItsPixelsAndTheWindowsOwn)
{
  constexpr uint32 blue = 0x0000ff, red = 0xff0000;
  const rgb_color panelColor = ui_color(B_PANEL_BACKGROUND_COLOR);
  const uint32 panel = uint32{panelColor.red} << 16 | uint32{panelColor.green} << 8 | panelColor.blue;
  auto* window = new TraceWindow(BRect(0, 0, 39, 29), "in place", trace);
  // At x 5.4, drawn from pixel 5: columns 5 to 14, rows 3 to 10.
  auto* view = new BView(BRect(5.4f, 3, 14.4f, 10), "shows", B_FOLLOW_NONE, B_WILL_DRAW);
  view->SetViewColor(B_TRANSPARENT_COLOR); // only the bitmap paints it
  auto* neighbour = new BView(BRect(15, 0, 24, 20), "neighbour", B_FOLLOW_NONE, B_WILL_DRAW);
  neighbour->SetViewColor(0, 0, 255);
  window->AddChild(view);
  window->AddChild(neighbour);
  window->Show();
  const int32 id = ServerWindow("in place");
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).At(20, 5) == blue; }));

  // 11 by 9 pixels against the 10 by 8 the view shows. Drawn at the view's origin, bitmap column
  // 10 would fall on window column 15, the neighbour's first, and bitmap row 8 on window row 11.
  BBitmap bitmap(BRect(0, 0, 10, 8), B_RGB32, true);
  // Each pixel encodes its place and the round of filling: with seed 0x10 the pixel at 3, 2 is
  // 0x030210. A shifted row or column or a stale round therefore shows as a wrong value. Seeds
  // must stay below 0x100 to keep clear of the row's byte.
  const auto fill = [&bitmap](uint32 seed) {
    auto* row = static_cast<uint8*>(bitmap.Bits());
    for (int32 y = 0; y < 9; ++y, row += bitmap.BytesPerRow())
      for (int32 x = 0; x < 11; ++x)
        reinterpret_cast<uint32*>(row)[x] = seed + (uint32(x) << 16) + (uint32(y) << 8);
  };
  // Compares the colour bytes and masks off the fourth, which carries no colour in B_RGB32.
  const auto expectBits = [&bitmap](uint32 seed) {
    const auto* row = static_cast<const uint8*>(bitmap.Bits());
    for (int32 y = 0; y < 9; ++y, row += bitmap.BytesPerRow())
      for (int32 x = 0; x < 11; ++x)
        ASSERT_EQ(reinterpret_cast<const uint32*>(row)[x] & 0xffffff,
                  seed + (uint32(x) << 16) + (uint32(y) << 8))
          << x << "," << y;
  };
  // The window shows the bitmap's part inside the view, and its own pixels
  // around it.
  const auto expectWindow = [&](uint32 seed) {
    // Window pixel 5, 3 is the bitmap's pixel 0, 0, where x and y add nothing, so it equals the
    // bare seed and tells which round is on the screen.
    ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).At(5, 3) == seed; }));
    const HeadlessFrame frame = Headless().FrameOf(id);
    for (int32 y = 0; y < 14; ++y)
      for (int32 x = 0; x < 20; ++x) {
        uint32 want = panel;
        // The neighbour's colour changes during the test, so it is read from the middle of the
        // neighbour in the same frame. Column 15 must match it and not the bitmap's column 10.
        if (x >= 15)
          want = frame.At(20, 5);
        else if (x >= 5 && y >= 3 && y <= 10)
          want = seed + (uint32(x - 5) << 16) + (uint32(y - 3) << 8);
        ASSERT_EQ(frame.At(x, y), want) << x << "," << y;
      }
  };

  // Contiguous rows, the same memory throughout.
  void* const bits = bitmap.Bits();
  // Rows are 44 bytes with no padding, 396 bytes in all. The address is compared with the one
  // taken before the first drawing, since callers may keep the pointer.
  const auto expectLayout = [&] {
    EXPECT_EQ(bitmap.Bits(), bits);
    EXPECT_EQ(bitmap.BytesPerRow(), 11 * 4);
    EXPECT_EQ(bitmap.BitsLength(), 11 * 4 * 9);
  };
  // The flush is asked for explicitly because this drawing does not come from a message whose end
  // would present it.
  Locked(window, [&] {
    fill(0x10);
    view->DrawBitmap(&bitmap, BPoint(0, 0));
    expectLayout();
    window->Flush();
  });
  expectWindow(0x10);
  // An update of it and the views around it leaves it there.
  Locked(window, [&] {
    // Neither view repaints itself: both are plain BViews without a Draw() of their own, and the
    // one showing the bitmap has no background either.
    neighbour->Invalidate();
    view->Invalidate();
  });
  // The update has to be over before the bitmap is examined, or the checks could run ahead of it.
  ASSERT_TRUE(Settled(window));
  Locked(window, [&] {
    expectLayout();
    expectBits(0x10);
    // Written and shown again; the extra column and row are the bitmap's.
    fill(0x20);
    view->DrawBitmap(&bitmap, BPoint(0, 0));
    window->Flush();
  });
  expectWindow(0x20);
  Locked(window, [&] {
    expectBits(0x20);
    // Written, but the window presents before the bitmap is shown again:
    // the window still shows what was drawn, and the neighbour, presented
    // too, keeps its pixels.
    neighbour->SetHighColor(0, 0, 254);
    // 254 differs from the neighbour's first blue by one, 0x0000fe against 0x0000ff, enough for
    // the wait below to tell the new presentation from an older one.
    neighbour->FillRect(neighbour->Bounds());
    fill(0x30);
    window->Flush();
  });
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).At(20, 5) == 0x0000fe; }));
  // These two pixels lie where the bitmap's last column would fall, at its rows 2 and 8. The
  // bitmap's colour there would mean that the part cut off by the view had leaked into the
  // neighbour.
  EXPECT_EQ(Headless().FrameOf(id).At(15, 5), 0x0000feu);
  EXPECT_EQ(Headless().FrameOf(id).At(15, 11), 0x0000feu);
  // The bitmap's memory already holds round 0x30, but the last DrawBitmap() was made with 0x20,
  // and that is what the window must show.
  EXPECT_EQ(Headless().FrameOf(id).At(5, 3), 0x20u);
  Locked(window, [&] {
    // The view draws over the bitmap's place, then shows the bitmap again.
    view->SetHighColor(255, 0, 0);
    // The red must land in the window's pixels alone: the check of the bits that follows would
    // find it if it had reached the bitmap's memory.
    view->FillRect(view->Bounds());
    expectLayout();
    expectBits(0x30);
    view->DrawBitmap(&bitmap, BPoint(0, 0));
    window->Flush();
  });
  expectWindow(0x30);
  Locked(window, [&] {
    // Shown elsewhere in the view, then where it was.
    view->FillRect(view->Bounds());
    // An offset of 2, 1 puts the bitmap's first pixel at 7, 4 in the window. Pixel 5, 3 is left
    // uncovered and keeps the red, which the wait below looks for.
    view->DrawBitmap(&bitmap, BPoint(2, 1));
    expectBits(0x30);
    window->Flush();
  });
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).At(5, 3) == red; }));
  EXPECT_EQ(Headless().FrameOf(id).At(7, 4), 0x30u);
  Locked(window, [&] {
    // Back at the origin the bitmap covers the whole view again, so none of the red may remain.
    view->DrawBitmap(&bitmap, BPoint(0, 0));
    window->Flush();
  });
  expectWindow(0x30);
  // The window resized: its frame is new, the bitmap keeps its pixels.
  Locked(window, [&] {
    window->ResizeTo(49, 39);
    expectLayout();
    expectBits(0x30);
  });
  QuitWindow(window);
  // The bitmap is a local of the test and outlives the window, so its memory must be intact after
  // the window and its views are gone.
  expectLayout();
  expectBits(0x30);
}

TEST_F(WindowTest, UserResizeAppliesResizingModesBeforeTheHooks)
{
  struct Case {
    const char* name;
    uint32 mode;
    BRect want; // after the window grows from 100 by 80 to 140 by 100
  };
  // The growth is 40 across and 20 down. Following the right edge moves both sides, 10 to 29
  // becoming 50 to 69, while following left and right moves the right side alone, giving 10 to 69.
  const Case cases[] = {
    {"none", B_FOLLOW_NONE, BRect(10, 10, 29, 19)},
    {"right", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(50, 10, 69, 19)},
    {"leftright", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 69, 19)},
    {"bottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 30, 29, 39)},
    {"topbottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 29, 39)},
    {"all", B_FOLLOW_ALL_SIDES, BRect(10, 10, 69, 39)},
  };
  auto* window = new TraceWindow(BRect(50, 50, 149, 129), "resize", trace);
  std::vector<BView*> views;
  for (const Case& c : cases) {
    // B_FRAME_EVENTS is what asks for FrameResized(); without it the views would change size with
    // no line in the trace.
    views.push_back(new TraceView(BRect(10, 10, 29, 19), c.name, trace, c.mode,
                                  B_WILL_DRAW | B_FRAME_EVENTS));
    window->AddChild(views.back());
  }
  window->Show();
  const int32 id = ServerWindow("resize");
  trace.Take();
  Headless().InjectResize(id, 140, 100);
  // The window's hook is the last of the resize, so once its line is there the views have their
  // new frames. Those are then read under the window's lock.
  ASSERT_TRUE(WaitFor([&] { return trace.Has("resize resized 139x99"); }));
  ASSERT_TRUE(window->Lock());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(views[i]->Frame(), cases[i].want);
  }
  EXPECT_EQ(window->Bounds(), BRect(0, 0, 139, 99));
  EXPECT_EQ(window->Frame(), BRect(50, 50, 189, 149));
  window->Unlock();
  // The views' FrameResized (only those whose size changed) come before the window's.
  const std::vector<std::string> lines = trace.Take();
  const auto windowHook = std::find(lines.begin(), lines.end(), "resize resized 139x99");
  // Sizes are again one less than the pixels: 19 wide plus 40 gives 59, and 9 high plus 20 gives
  // 29. A missing line fails as well, because find() then returns the end, which is not before the
  // window's hook.
  for (const char* resized : {"leftright resized 59x9", "topbottom resized 19x29", "all resized 59x29"})
    EXPECT_LT(std::find(lines.begin(), lines.end(), resized), windowHook) << resized;
  // A view that keeps its size must get no hook, not one that repeats the old size.
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "none resized 19x9"), lines.end());
  QuitWindow(window);
}

TEST_F(WindowTest, MouseTransitsAndTheEventMask)
{
  auto* window = new TraceWindow(BRect(0, 0, 59, 19), "mouse", trace);
  auto* a = new TraceView(BRect(0, 0, 19, 19), "a", trace);
  auto* b = new TraceView(BRect(20, 0, 39, 19), "b", trace);
  window->AddChild(a);
  window->AddChild(b);
  window->Show();
  const int32 id = ServerWindow("mouse");
  // The lines from attaching and the first drawing are cleared after this, since the lists below
  // are compared whole.
  ASSERT_TRUE(WaitFor([&] { return trace.Has("b draw"); }));
  trace.Take();

  Headless().InjectMouseMoved(id, BPoint(5, 5));
  Headless().InjectMouseMoved(id, BPoint(6, 5));
  // One move across the border makes two hooks: "a" exits with 25, 5 in its own coordinates, and
  // "b", which starts at 20, is entered at 5, 5.
  Headless().InjectMouseMoved(id, BPoint(25, 5));
  Headless().InjectMouseDown(id, BPoint(26, 6));
  Headless().InjectMouseUp(id, BPoint(26, 6));
  Headless().InjectMouseLeft(id);
  // Six injected events give seven lines because of that crossing. The leave carries no position,
  // so "b" reports its last one, 6, 6.
  ASSERT_TRUE(WaitFor([&] { return trace.Lines().size() >= 7; }));
  EXPECT_EQ(trace.Take(), (std::vector<std::string>{
                            "a moved 5,5 entered", "a moved 6,5 inside", "a moved 25,5 exited",
                            "b moved 5,5 entered", "b down 6,6 b1", "b up 6,6",
                            "b moved 6,6 exited"}));

  // A view that asks for the pointer's events keeps them until the release.
  a->grab = true;
  Headless().InjectMouseMoved(id, BPoint(5, 5));
  Headless().InjectMouseDown(id, BPoint(5, 5));
  Headless().InjectMouseMoved(id, BPoint(25, 5));
  Headless().InjectMouseMoved(id, BPoint(45, 5));
  Headless().InjectMouseUp(id, BPoint(45, 5));
  Headless().InjectMouseMoved(id, BPoint(25, 6));
  // While "a" holds the pointer, "b" gets no line for the move to 25, 5, and "a" still hears of
  // 45, 5, where no view lies. After the release the move to 25, 6 enters "b" in the usual way.
  ASSERT_TRUE(WaitFor([&] { return trace.Lines().size() >= 6; }));
  EXPECT_EQ(trace.Take(), (std::vector<std::string>{
                            "a moved 5,5 entered", "a down 5,5 b1", "a moved 25,5 exited",
                            "a moved 45,5 outside", "a up 45,5", "b moved 5,6 entered"}));
  QuitWindow(window);
}

TEST_F(WindowTest, APlainViewPassesAPressOnToItsParent)
{
  // A chart's drawing area is a plain view over the chart: a press on it
  // reaches the chart, in the chart's coordinates.
  auto* window = new TraceWindow(BRect(0, 0, 59, 39), "bubble", trace);
  auto* chart = new TraceView(BRect(10, 5, 49, 34), "chart", trace);
  chart->AddChild(new BView(BRect(20, 10, 39, 29), "area", B_FOLLOW_NONE, B_WILL_DRAW));
  window->AddChild(chart);
  window->Show();
  const int32 id = ServerWindow("bubble");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("chart draw"); }));
  trace.Take();
  // The point lies inside "area", which covers 30, 15 to 49, 34 in the window. The chart starts at
  // 10, 5, so it sees 25, 15; in the area's own coordinates the press would be at 5, 5.
  Headless().InjectMouseDown(id, BPoint(35, 20));
  Headless().InjectMouseUp(id, BPoint(35, 20));
  ASSERT_TRUE(WaitFor([&] { return trace.Has("chart down 25,15 b1"); }));
  QuitWindow(window);
}

TEST_F(WindowTest, PulsesReachOnlyViewsThatAskAndCostNothingWhenNothingIsDrawn)
{
  auto* window = new TraceWindow(BRect(0, 0, 19, 19), "pulse", trace);
  window->AddChild(new TraceView(BRect(0, 0, 9, 9), "pulsing", trace, B_FOLLOW_NONE,
                                 B_WILL_DRAW | B_PULSE_NEEDED));
  window->AddChild(new TraceView(BRect(10, 0, 19, 9), "quiet", trace));
  window->Show();
  const int32 id = ServerWindow("pulse");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("quiet draw"); }));
  ASSERT_TRUE(WaitFor([&] { return Headless().PresentCount(id) > 0; }));
  // Taken once the first drawing has been presented, so that a later increase could be put down to
  // the pulses.
  const int32 presents = Headless().PresentCount(id);
  ASSERT_TRUE(window->Lock());
  // The rate is in microseconds: a pulse every 2 ms, so the ten awaited below take about 20 ms.
  window->SetPulseRate(2000);
  window->Unlock();
  ASSERT_TRUE(WaitFor([&] {
    int n = 0;
    for (const std::string& line : trace.Lines())
      n += line == "pulsing pulse";
    return n >= 10;
  }));
  // Pulses run in the window's thread with the window locked.
  for (const std::string& line : trace.Lines()) {
    EXPECT_EQ(line.find("quiet pulse"), std::string::npos) << line;
    // The whole line is compared, so an UNLOCKED or ELSEWHERE suffix fails here. This has to run
    // before the window quits: its title is "pulse", and its own "pulse deleted" would match the
    // search.
    if (line.find("pulse") != std::string::npos) {
      EXPECT_EQ(line, "pulsing pulse");
    }
  }
  // Pulses that draw nothing present nothing.
  EXPECT_EQ(Headless().PresentCount(id), presents);
  QuitWindow(window);
}

TEST_F(WindowTest, CloseBoxAsksQuitRequested)
{
  auto* window = new TraceWindow(BRect(0, 0, 19, 19), "closing", trace);
  window->allowQuit = false;
  window->Show();
  const int32 id = ServerWindow("closing");
  Headless().InjectClose(id);
  ASSERT_TRUE(WaitFor([&] { return trace.Has("closing quit requested"); }));
  EXPECT_TRUE(Headless().StateOf(id).exists);
  window->allowQuit = true;
  // The accepted close deletes the window, so the pointer must not be used from here on and the
  // test does not call QuitWindow().
  Headless().InjectClose(id);
  ASSERT_TRUE(WaitFor([&] { return trace.Has("closing deleted"); }));
  ASSERT_TRUE(WaitFor([&] { return !Headless().StateOf(id).exists; }));
}

TEST_F(WindowTest, ModalWindowTakesTheOthersInput)
{
  auto* window = new TraceWindow(BRect(0, 0, 19, 19), "plain", trace);
  window->AddChild(new TraceView(BRect(0, 0, 19, 19), "v", trace));
  window->Show();
  auto* modal = new TraceWindow(BRect(40, 0, 59, 19), "modal", trace, B_MODAL_WINDOW);
  modal->AddChild(new TraceView(BRect(0, 0, 19, 19), "m", trace));
  modal->Show();
  const int32 plainId = ServerWindow("plain"), modalId = ServerWindow("modal");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("m draw") && trace.Has("v draw"); }));
  trace.Take();
  Headless().InjectMouseDown(plainId, BPoint(3, 3));
  Headless().InjectMouseUp(plainId, BPoint(3, 3));
  // That a press did not arrive cannot be waited for, so a press on the modal window is injected
  // after it and awaited instead.
  Headless().InjectMouseDown(modalId, BPoint(4, 4));
  ASSERT_TRUE(WaitFor([&] { return trace.Has("m down 4,4 b1"); }));
  EXPECT_FALSE(trace.Has("v down 3,3 b1"));
  Headless().InjectMouseUp(modalId, BPoint(4, 4));
  QuitWindow(modal);
  // The plain window is tried again only when the display no longer knows the modal one.
  ASSERT_TRUE(WaitFor([&] { return !Headless().StateOf(modalId).exists; }));
  Headless().InjectMouseDown(plainId, BPoint(3, 3));
  ASSERT_TRUE(WaitFor([&] { return trace.Has("v down 3,3 b1"); }));
  Headless().InjectMouseUp(plainId, BPoint(3, 3));
  QuitWindow(window);
}

TEST_F(WindowTest, WindowsMadeAndQuitFromSeveralThreads)
{
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, this] {
      for (int round = 0; round < 5; ++round) {
        const std::string title = "w" + std::to_string(t) + "-" + std::to_string(round);
        auto* window = new TraceWindow(BRect(0, 0, 29, 29), title.c_str(), trace);
        window->AddChild(new TraceView(BRect(0, 0, 9, 9), "p", trace, B_FOLLOW_NONE,
                                       B_WILL_DRAW | B_PULSE_NEEDED));
        // With a pulse each millisecond and twenty messages posted just before, the window is
        // likely to be busy when it is asked to quit.
        window->SetPulseRate(1000);
        window->Show();
        for (int post = 0; post < 20; ++post)
          (void)window->PostMessage('NOOP');
        QuitWindow(window);
      }
    });
  // The threads use the fixture's trace, so they must have ended before it is counted and
  // destroyed.
  for (std::thread& t : threads)
    t.join();
  int deleted = 0;
  // " deleted" is 8 characters, and the size test keeps the start position from wrapping below
  // zero. The leading "w" picks windows such as "w2-3 deleted" and leaves out the views' "p
  // deleted": 4 threads of 5 rounds make 20.
  for (const std::string& line : trace.Lines())
    deleted += line.size() > 8 && line.compare(line.size() - 8, 8, " deleted") == 0 && line[0] == 'w';
  EXPECT_EQ(deleted, 20);
}

} // namespace
