// Window commands from any thread, frames and their damage, waking, cursors,
// opening and closing, and destroying windows while input flows.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "FrameBuffer.h"
#include "ServerFixture.h"

namespace {

// A deadline that does not come: a wait given this ends through a wake or other work, so a lost
// wake shows as a test that hangs.
constexpr bigtime_t Forever = std::numeric_limits<bigtime_t>::max();

WindowSpec SpecAt(BRect frame)
{
  WindowSpec windowSpec;
  windowSpec.frame = frame;
  return windowSpec;
}

// A width by height frame of one colour.
std::shared_ptr<FrameBuffer> MakeFrame(int32 width, int32 height, uint32 color)
{
  auto frame = std::make_shared<FrameBuffer>();
  frame->BeginDrawing();
  // When the resize fails the pixels are left alone, but the drawing is still finished below,
  // since a frame left in drawing is held back from the display.
  if (frame->Resize(width, height))
    std::fill_n(reinterpret_cast<uint32*>(frame->Pixels()), static_cast<size_t>(width) * height,
                color);
  frame->Finish();
  return frame;
}

// Paints rect of the frame in one colour.
void Fill(FrameBuffer& frame, BRect rect, uint32 color)
{
  // The edges of rect are included, so BRect(2, 1, 4, 2) paints three by two pixels. Nothing is
  // clipped here: rect has to lie inside the frame. BeginDrawing waits while a display is still
  // reading the frame, so this call can block.
  frame.BeginDrawing();
  auto* words = reinterpret_cast<uint32*>(frame.Pixels());
  for (int32 y = static_cast<int32>(rect.top); y <= rect.bottom; ++y)
    for (int32 x = static_cast<int32>(rect.left); x <= rect.right; ++x)
      words[static_cast<size_t>(y) * frame.Width() + x] = color;
  frame.Finish();
}

// The colours of a frame, row by row, as one string per row of single
// letters: '.' for black and the letter given for each other colour.
std::vector<std::string> Picture(const HeadlessFrame& frame, std::vector<std::pair<uint32, char>> letters)
{
  std::vector<std::string> rows;
  for (int32 y = 0; y < frame.height; ++y) {
    std::string row;
    for (int32 x = 0; x < frame.width; ++x) {
      // A colour without a letter stays '?', so an unexpected pixel shows up in the comparison
      // instead of passing for a known one.
      char letter = '?';
      for (auto [color, name] : letters)
        if (frame.At(x, y) == color)
          letter = name;
      row += letter;
    }
    rows.push_back(row);
  }
  return rows;
}

} // namespace

// Starts each test with a shown window whose black frame has been presented once. The tests paint
// the shared frame, post a dirty rectangle and call Serve, then look at what the display was
// given. Present counts therefore start at 1, and the list of presented rectangles starts empty.
class FrameTest : public ServerTest {
protected:
  void SetUp() override
  {
    ServerTest::SetUp();
    window = ShowWindow("A", BRect(10, 10, 17, 15)); // 8 by 6 pixels
    Post(BRect(0, 0, 7, 5));
    Serve();
    // Takes the rectangle of this first presentation off the list, so that the tests can compare
    // the list with exactly what they caused themselves.
    display.TakePresented(window);
  }

  // Paints the whole frame in one colour and posts the dirty rectangle.
  void Post(uint32 color, BRect dirty)
  {
    // The whole frame changes even when dirty is smaller, so the rectangles presented come from
    // what was posted and not from what was painted.
    Fill(*frame, BRect(0, 0, 7, 5), color);
    Post(dirty);
  }
  void Post(BRect dirty) { server.PostFrame(window, frame, dirty); }

  int32 window = 0;
  // One buffer serves all posts of a test and is redrawn in place; the server is handed a shared
  // pointer to it, not a new frame each time.
  const std::shared_ptr<FrameBuffer> frame = MakeFrame(8, 6, 0x000000);
};

TEST_F(ServerTest, CommandsOnTheDisplayThreadRunAtOnce)
{
  WindowSpec windowSpec;
  windowSpec.frame = BRect(100, 100, 800, 400);
  windowSpec.title = "Main";
  windowSpec.resizable = false;
  // The test body runs on the display thread, so the window's state can be checked below without a
  // Serve in between.
  int32 window = server.CreateWindow(windowSpec, nullptr);
  server.ShowWindow(window);

  HeadlessWindowState state = display.StateOf(window);
  EXPECT_TRUE(state.exists);
  EXPECT_TRUE(state.shown);
  EXPECT_FALSE(state.resizable);
  EXPECT_EQ(state.frame, BRect(100, 100, 800, 400));
  // Edges included: 701 by 301 pixels.
  EXPECT_EQ(display.FrameOf(window).width, 701);
  EXPECT_EQ(display.FrameOf(window).height, 301);
}

TEST_F(ServerTest, CommandsFromOtherThreadsWaitForTheDisplayThread)
{
  int32 window = 0;
  std::thread other([&] {
    WindowSpec windowSpec;
    windowSpec.frame = BRect(0, 0, 9, 9);
    // The id is returned at once although the window does not exist yet, so the commands after it
    // can already name the window. The join before Serve works because none of these calls waits
    // for the display thread.
    window = server.CreateWindow(windowSpec, nullptr);
    server.SetTitle(window, "Later");
    server.ShowWindow(window);
  });
  other.join();
  EXPECT_FALSE(display.StateOf(window).exists);

  Serve();
  HeadlessWindowState state = display.StateOf(window);
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(state.title, "Later");
}

TEST_F(ServerTest, CommandsFromManyThreadsKeepEachThreadsOrder)
{
  constexpr int threads = 4;
  constexpr int perThread = 25;
  std::vector<int32> ids(threads * perThread);
  std::atomic<int> finished = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) {
        // Numbers the windows across all threads, which gives each thread its own slots of ids, so
        // they can be written without a lock.
        int n = t * perThread + i;
        WindowSpec windowSpec;
        windowSpec.frame = BRect(0, 0, 9, 9);
        windowSpec.title = "first";
        int32 window = server.CreateWindow(windowSpec, nullptr);
        ids[n] = window;
        server.SetTitle(window, ("window " + std::to_string(n)).c_str());
        server.ShowWindow(window);
        server.MoveTo(window, BPoint(n, 2 * n));
        server.ResizeTo(window, 10 + n, 20 + n);
        server.SetResizable(window, n % 2 == 0);
        if (n % 2 == 1)
          server.HideWindow(window);
        if (n % 3 == 0)
          server.DestroyWindow(window);
      }
      ++finished;
    });
  }
  // Commands are carried out here while the workers are still issuing them. The short deadline of
  // a millisecond lets the loop look at finished again even if no event comes; the Serve after the
  // joins runs what is still queued.
  while (finished < threads)
    server.WaitForEvents(MonotonicNow() + 1000);
  for (std::thread& worker : workers)
    worker.join();
  Serve();

  for (int n = 0; n < threads * perThread; ++n) {
    SCOPED_TRACE(n);
    HeadlessWindowState state = display.StateOf(ids[n]);
    if (n % 3 == 0) {
      EXPECT_FALSE(state.exists);
      continue;
    }
    EXPECT_EQ(state.title, ("window " + std::to_string(n)).c_str());
    // The size is given in pixels and the edges are included, so the right edge is left + width -
    // 1. For n = 5 the window is moved to (5, 10) and made 15 by 25 pixels, which is BRect(5, 10,
    // 19, 34).
    EXPECT_EQ(state.frame, BRect(n, 2 * n, n + 9 + n, 2 * n + 19 + n));
    EXPECT_EQ(state.shown, n % 2 == 0);
    EXPECT_EQ(state.resizable, n % 2 == 0);
  }
}

TEST_F(ServerTest, FramesAndSizesAreWholeAndBounded)
{
  const float nan = std::nanf("");
  // Positions are held within 2^20 either way, and the size is then measured from the corner so
  // placed. In the last case the asked right edge lies left of the moved corner, which leaves one
  // pixel of width, while the bottom edge lies far below it, which leaves the full MaxSide of
  // height.
  const float far = 1 << 20;
  struct Case {
    const char* name;
    BRect asked;
    BRect made;
  } const cases[] = {
      {"whole", BRect(100, 100, 800, 400), BRect(100, 100, 800, 400)},
      {"fractional, rounded", BRect(10.4f, 20.6f, 109.5f, 119.4f), BRect(10, 21, 110, 119)},
      {"inverted, one pixel", BRect(50, 50, 10, 10), BRect(50, 50, 50, 50)},
      {"not a number", BRect(nan, nan, nan, nan), BRect(0, 0, 0, 0)},
      {"too wide", BRect(0, 0, 1e9f, 9), BRect(0, 0, WindowSpec::MaxSide - 1, 9)},
      {"far off the screen", BRect(-1e9f, 1e9f, -1e9f + 9, 1e9f + 9),
       BRect(-far, far, -far, far + WindowSpec::MaxSide - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSpec windowSpec;
    windowSpec.frame = c.asked;
    int32 window = server.CreateWindow(windowSpec, nullptr);
    EXPECT_EQ(display.StateOf(window).frame, c.made);
    server.DestroyWindow(window);
  }

  int32 window = server.CreateWindow(SpecAt(BRect(0, 0, 9, 9)), nullptr);
  // ResizeTo takes pixels, not edges: zero and negative sizes become one pixel, whose right and
  // bottom edges equal the left and top ones, and a height of 3 below gives a bottom edge of 2.
  server.ResizeTo(window, 0, -5);
  EXPECT_EQ(display.StateOf(window).frame, BRect(0, 0, 0, 0));
  server.ResizeTo(window, 100000, 3);
  EXPECT_EQ(display.StateOf(window).frame, BRect(0, 0, WindowSpec::MaxSide - 1, 2));
  server.MoveTo(window, BPoint(nan, 7.6f));
  EXPECT_EQ(display.StateOf(window).frame.LeftTop(), BPoint(0, 8));
}

// On a desktop of twice the scale the server and its windows speak logical
// pixels and the display device pixels: frames, moves, sizes, the screen,
// the pointer and a drag's image convert on their way; a change of scale
// places every window again and tells it.
TEST_F(ServerTest, ADesktopsScaleStandsBetweenLogicalAndDevicePixels)
{
  // Sets the scale back when the test body ends, which is before the fixture is torn down.
  struct ResetScale {
    HeadlessBackend& display;
    ~ResetScale() { display.SetScale(1); }
  } reset{display};
  int32 window = ShowWindow("A", BRect(10, 10, 17, 15));
  Serve();
  EXPECT_EQ(server.Scale(), 1);
  display.SetScale(2);
  Serve();
  EXPECT_EQ(server.Scale(), 2);
  EXPECT_EQ(trace.Take(), std::vector<std::string>{"A Rescaled"});
  // Scaling goes by size and not by edges: 8 by 6 logical pixels become 16 by 12 device pixels
  // from (20, 20), so the right edge is 35 and not 34.
  EXPECT_EQ(display.StateOf(window).frame, BRect(20, 20, 35, 31));
  EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 639, 399));

  server.MoveTo(window, BPoint(30, 40));
  server.ResizeTo(window, 5, 3);
  EXPECT_EQ(display.StateOf(window).frame, BRect(60, 80, 69, 85));
  // Device pixel (5, 3) of the window is logical (2.5, 1.5).
  display.InjectMouseDown(window, BPoint(5, 3));
  Serve();
  // These are device pixels: 21 by 40 is 10.5 by 20 logical pixels, reported as 11 by 20. The
  // server goes on from that rounded size, as the change of scale further down shows.
  display.InjectResize(window, 21, 40);
  display.InjectMove(window, BPoint(100, 50));
  Serve();
  EXPECT_EQ(trace.Take(), (std::vector<std::string>{"A MouseDown 2,1 b1", "A Resized 11x20",
                                                    "A Moved 50,25"}));

  DragOffer offer;
  offer.fileName = "link";
  offer.width = 2;
  offer.height = 1;
  offer.pixels = {0xff0000ff, 0x80008000};
  offer.hotSpot = BPoint(1.5f, 0.5f);
  server.StartDrag(window, offer, [](const BString&, const BString&) {});
  Serve();
  const HeadlessDrag drag = display.Drag();
  // Each logical pixel becomes a block of two by two, and the hot spot is doubled with it.
  EXPECT_EQ(drag.offer.width, 4);
  EXPECT_EQ(drag.offer.height, 2);
  EXPECT_EQ(drag.offer.pixels, (std::vector<uint32>{0xff0000ff, 0xff0000ff, 0x80008000, 0x80008000,
                                                    0xff0000ff, 0xff0000ff, 0x80008000, 0x80008000}));
  EXPECT_EQ(drag.offer.hotSpot, BPoint(3, 1));
  // An image drawn at the desktop's scale is shown as it is.
  DragOffer sharp = drag.offer;
  // Now the pixels count as two to a logical one, while the hot spot stays in logical pixels and
  // still comes out at (3, 1). The changed pixel breaks up the two by two blocks, so an image that
  // was reduced and enlarged again would not compare equal.
  sharp.scale = 2;
  sharp.hotSpot = BPoint(1.5f, 0.5f);
  sharp.pixels[2] = 0xff00ff00;
  server.StartDrag(window, sharp, [](const BString&, const BString&) {});
  Serve();
  EXPECT_EQ(display.Drag().offer.pixels, sharp.pixels);
  EXPECT_EQ(display.Drag().offer.width, 4);
  EXPECT_EQ(display.Drag().offer.hotSpot, BPoint(3, 1));

  // One and a half: the window keeps its logical frame, the device's follows.
  display.SetScale(1.5f);
  Serve();
  EXPECT_EQ(trace.Take(), std::vector<std::string>{"A Rescaled"});
  // 11 by 20 logical pixels are 16.5 by 30 device pixels: 16 by 30 whose
  // centres are inside.
  EXPECT_EQ(display.StateOf(window).frame, BRect(75, 38, 90, 67));
  // The image of twice the scale, two by one logical pixels, is three by
  // one and a half device pixels: the three by one whose centres are inside,
  // each the image's pixel under its centre.
  server.StartDrag(window, sharp, [](const BString&, const BString&) {});
  Serve();
  EXPECT_EQ(display.Drag().offer.width, 3);
  EXPECT_EQ(display.Drag().offer.height, 1);
  // The centres of the three device pixels are at 0.5, 1.5 and 2.5. Divided by 1.5 and multiplied
  // by the image's scale of 2 they fall at 0.67, 2 and 3.33, which picks pixels 0, 2 and 3 of the
  // top row.
  EXPECT_EQ(display.Drag().offer.pixels, (std::vector<uint32>{0xff0000ff, 0xff00ff00, 0x80008000}));
  EXPECT_EQ(display.Drag().offer.hotSpot, BPoint(2.25f, 0.75f));
}

// The display opened again at another scale: windows hear of the change
// against the scale they drew for, and of no change when there is none.
TEST_F(ServerTest, ReopeningAtAnotherScaleTellsTheWindows)
{
  // The destructor also runs when the ASSERT in the loop leaves the test early.
  struct ResetScale {
    HeadlessBackend& display;
    ~ResetScale() { display.SetScale(1); }
  } reset{display};
  ShowWindow("A", BRect(10, 10, 17, 15));
  display.SetScale(2);
  Serve();
  EXPECT_EQ(trace.Take(), std::vector<std::string>{"A Rescaled"});
  BString whyNot;
  // The window has already heard of scale 2, so opening at 2 again says nothing; opening at 1
  // afterwards differs from what it drew for and is told. The trace is complete when Open returns,
  // without a Serve.
  for (float scale : {2.0f, 1.0f}) {
    SCOPED_TRACE(scale);
    server.Close();
    display.SetScale(scale);
    ASSERT_EQ(server.Open(whyNot), B_OK) << whyNot.String();
    EXPECT_EQ(server.Scale(), scale);
    EXPECT_EQ(trace.Take(), scale == 2 ? std::vector<std::string>{}
                                       : std::vector<std::string>{"A Rescaled"});
  }
}

TEST_F(FrameTest, PostedFrameIsPresentedAndReadable)
{
  Fill(*frame, BRect(0, 0, 7, 5), 0x00ff0000);
  Fill(*frame, BRect(2, 1, 4, 2), 0x0000ff00);
  Post(BRect(0, 0, 7, 5));
  EXPECT_EQ(display.PresentCount(window), 1); // not before the display thread serves
  Serve();
  EXPECT_EQ(display.PresentCount(window), 2);
  EXPECT_EQ(display.TakePresented(window), std::vector<BRect>{BRect(0, 0, 7, 5)});
  EXPECT_EQ(Picture(display.FrameOf(window), {{0xff0000, 'r'}, {0x00ff00, 'g'}}),
            (std::vector<std::string>{"rrrrrrrr", "rrgggrrr", "rrgggrrr", "rrrrrrrr", "rrrrrrrr",
                                      "rrrrrrrr"}));
}

TEST_F(FrameTest, OnlyTheDirtyRectangleIsCopied)
{
  Fill(*frame, BRect(0, 0, 7, 5), 0x00ff0000);
  Fill(*frame, BRect(1, 1, 3, 4), 0x0000ff00);
  Post(BRect(2, 2, 5, 3));
  Serve();
  EXPECT_EQ(display.TakePresented(window), std::vector<BRect>{BRect(2, 2, 5, 3)});
  // The dirty rectangle covers columns 2 to 5 and rows 2 to 3. Green reaches to column 3, so two
  // green and two red pixels arrive in each of those rows, and the rest keeps the black of SetUp.
  EXPECT_EQ(Picture(display.FrameOf(window), {{0, '.'}, {0xff0000, 'r'}, {0x00ff00, 'g'}}),
            (std::vector<std::string>{"........", "........", "..ggrr..", "..ggrr..", "........",
                                      "........"}));
}

TEST_F(FrameTest, DamageAccumulatesUntilPresented)
{
  struct Case {
    const char* name;
    std::vector<BRect> dirty;
    std::vector<BRect> presented;
  };
  // Overlapping rectangles are replaced by the one that encloses both, so the merged case also
  // presents pixels that neither post named, such as (5, 0). However many posts there are, one
  // Serve presents them together and raises the count by one.
  const Case cases[] = {
      {"apart, kept apart", {BRect(0, 0, 1, 1), BRect(5, 4, 7, 5)}, {BRect(0, 0, 1, 1), BRect(5, 4, 7, 5)}},
      {"overlapping, merged", {BRect(0, 0, 3, 3), BRect(2, 2, 5, 4)}, {BRect(0, 0, 5, 4)}},
      {"the same twice, once", {BRect(1, 1, 2, 2), BRect(1, 1, 2, 2)}, {BRect(1, 1, 2, 2)}},
      {"many apart, kept apart",
       {BRect(0, 0, 0, 0), BRect(2, 0, 2, 0), BRect(4, 0, 4, 0), BRect(0, 2, 0, 2), BRect(2, 2, 2, 2)},
       {BRect(0, 0, 0, 0), BRect(2, 0, 2, 0), BRect(4, 0, 4, 0), BRect(0, 2, 0, 2), BRect(2, 2, 2, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32 before = display.PresentCount(window);
    for (const BRect& dirty : c.dirty)
      Post(0x00123456, dirty);
    Serve();
    EXPECT_EQ(display.PresentCount(window), before + 1);
    EXPECT_EQ(display.TakePresented(window), c.presented);
  }
}

TEST_F(FrameTest, DirtyRectangleIsRoundedOutwardsAndClipped)
{
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    BRect dirty;
    std::vector<BRect> presented;
  } const cases[] = {
      {"partly outside", BRect(-5, -5, 2, 3), {BRect(0, 0, 2, 3)}},
      {"fractional", BRect(2.5f, 2.5f, 3.2f, 3.7f), {BRect(2, 2, 4, 4)}},
      {"huge", BRect(-1e30f, -1e30f, 1e30f, 1e30f), {BRect(0, 0, 7, 5)}},
      {"outside", BRect(8, 0, 20, 5), {}},
      {"invalid", BRect(), {}},
      {"not a number", BRect(nan, 0, 3, 3), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Post(0x00ffffff, c.dirty);
    Serve();
    EXPECT_EQ(display.TakePresented(window), c.presented);
  }
}

TEST_F(FrameTest, PostsWithoutAFrameOrAWindowAreIgnored)
{
  int32 before = display.PresentCount(window);
  server.PostFrame(window, nullptr, BRect(0, 0, 7, 5));
  // No window has this id; the post must be dropped without touching the one that exists.
  server.PostFrame(window + 100, frame, BRect(0, 0, 7, 5));
  Serve();
  EXPECT_EQ(display.PresentCount(window), before);
}

TEST_F(FrameTest, WindowThatPostsNothingIsNotPresented)
{
  int32 before = display.PresentCount(window);
  for (int i = 0; i < 3; ++i)
    Serve();
  EXPECT_EQ(display.PresentCount(window), before);
}

TEST_F(FrameTest, NewSizeDamagesTheWholeWindow)
{
  display.InjectResize(window, 10, 4);
  Serve();
  // The window's new size does not resize the frame: whoever draws has to do that, between
  // BeginDrawing and Finish. The post below names a single pixel, yet all of the 10 by 4 window is
  // presented.
  frame->BeginDrawing();
  ASSERT_TRUE(frame->Resize(10, 4));
  frame->Finish();
  Fill(*frame, BRect(0, 0, 0, 0), 0x00ffffff);
  Post(BRect(0, 0, 0, 0));
  Serve();
  EXPECT_EQ(display.TakePresented(window), std::vector<BRect>{BRect(0, 0, 9, 3)});
  EXPECT_EQ(Picture(display.FrameOf(window), {{0, '.'}, {0xffffff, 'w'}}),
            (std::vector<std::string>{"w.........", "..........", "..........", ".........."}));
}

TEST_F(FrameTest, HiddenWindowIsPresentedWhenShown)
{
  server.HideWindow(window);
  // The post is accepted while the window is hidden. Showing the window then presents all of it,
  // not just the rectangle posted here.
  Post(0x00ffffff, BRect(0, 0, 1, 1));
  Serve();
  EXPECT_EQ(display.TakePresented(window), std::vector<BRect>{});
  server.ShowWindow(window);
  Serve();
  EXPECT_EQ(display.TakePresented(window), std::vector<BRect>{BRect(0, 0, 7, 5)});
  EXPECT_EQ(display.FrameOf(window).At(1, 1), 0xffffffu);
}

TEST_F(FrameTest, ExposedWindowIsPresentedAgainFromItsFrame)
{
  Post(0x00abcdef, BRect(0, 0, 7, 5));
  Serve();
  display.TakePresented(window);
  display.InjectExposed(window);
  Serve();
  EXPECT_EQ(display.TakePresented(window), std::vector<BRect>{BRect(0, 0, 7, 5)});
}

TEST_F(FrameTest, FramePostedFromAnotherThreadIsPresentedWithoutAWake)
{
  int32 before = display.PresentCount(window);
  std::atomic<bool> presented = false;
  std::thread poster([&] {
    Post(0x00ffffff, BRect(0, 0, 7, 5));
    // The wake comes after the frame was seen, or after ten seconds without it, so it cannot be
    // what gets the frame presented. It is there to end the wait of the display thread, which has
    // no deadline.
    presented = display.WaitForPresentCount(window, before + 1, 10'000'000);
    server.Wake();
  });
  server.WaitForEvents(Forever);
  poster.join();
  EXPECT_TRUE(presented);
}

TEST_F(FrameTest, UnfinishedFrameIsHeldBackUntilItsNextPost)
{
  Fill(*frame, BRect(0, 0, 7, 5), 0x00ffffff);
  // Leaves the frame in drawing, so the post that follows is remembered but not presented.
  frame->BeginDrawing();
  Post(BRect(1, 1, 2, 2));
  Serve();
  EXPECT_EQ(display.TakePresented(window), std::vector<BRect>{});
  EXPECT_TRUE(frame->Finish());
  // Nothing new, but what was held back is shown now.
  Post(BRect());
  Serve();
  EXPECT_EQ(display.TakePresented(window), std::vector<BRect>{BRect(1, 1, 2, 2)});
  EXPECT_EQ(display.FrameOf(window).At(1, 1), 0xffffffu);
}

TEST_F(FrameTest, DestroyedWindowTakesNoFrames)
{
  server.DestroyWindow(window);
  Post(0x00ffffff, BRect(0, 0, 7, 5));
  Serve();
  EXPECT_FALSE(display.StateOf(window).exists);
  EXPECT_EQ(display.FrameOf(window).width, 0);
}

// A display that reads the frame after presenting (shared memory): the
// window cannot draw into it until the read has ended, and what it posts
// meanwhile is shown after.
TEST_F(FrameTest, FrameBeingReadWaitsForTheEndOfTheRead)
{
  display.SetReadsLater(true);
  Post(0x00ffffff, BRect(0, 0, 7, 5));
  Serve();
  // One presentation from SetUp and one from here; the read of the second is still open, which is
  // what blocks the painter.
  ASSERT_EQ(display.PresentCount(window), 2);
  std::atomic<bool> drawn = false;
  std::thread painter([&] {
    Fill(*frame, BRect(1, 1, 2, 2), 0x00abcdef);
    drawn = true;
    Post(BRect(1, 1, 2, 2));
  });
  // Gives the painter time to reach BeginDrawing inside Fill. Without it, drawn could be false
  // merely because the thread had not started.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Serve();
  EXPECT_FALSE(drawn);
  display.InjectFrameRead(window);
  // The display thread has to keep serving, because the end of the read is taken up here and the
  // painter stays blocked until then.
  while (!drawn)
    server.WaitForEvents(MonotonicNow() + 1000);
  painter.join();
  Serve();
  EXPECT_EQ(display.PresentCount(window), 3);
  EXPECT_EQ(display.FrameOf(window).At(1, 1), 0xabcdefu);

  // Damage posted while a read goes on waits for its end.
  Post(BRect());
  server.PostFrame(window, frame, BRect(0, 0, 0, 0));
  Serve();
  EXPECT_EQ(display.PresentCount(window), 3);
  display.InjectFrameRead(window);
  // Two rounds leave room for the end of the read and for the presentation that follows from it.
  Serve();
  Serve();
  EXPECT_EQ(display.PresentCount(window), 4);
}

TEST_F(FrameTest, ClosingTheDisplayEndsItsReads)
{
  display.SetReadsLater(true);
  Post(0x00ffffff, BRect(0, 0, 7, 5));
  Serve();
  server.Close();
  // Returns, rather than waiting for a read that is never reported.
  Fill(*frame, BRect(0, 0, 7, 5), 0x00000000);
  BString whyNot;
  ASSERT_EQ(server.Open(whyNot), B_OK);
}

TEST_F(ServerTest, IconReachesTheDisplayWhenItParses)
{
  // An icon is a run of images, each a width, a height and then width times height pixels: here
  // one of two by one and one of one by one.
  const std::vector<uint32> icon = {2, 1, 0xff0000ff, 0xff00ff00, 1, 1, 0x80ffffff};
  server.SetIcon(icon);
  EXPECT_EQ(display.Icon(), icon);
  const std::vector<std::vector<uint32>> broken = {
      {2},                // no height
      {2, 2, 1, 2, 3},    // a word short
      {0, 1},             // no pixels
      {2, 1, 1, 2, 7},    // a second icon without its height
  };
  // An icon is taken whole or not at all, so after each broken one the display still has the good
  // one set before.
  for (const std::vector<uint32>& words : broken) {
    server.SetIcon(words);
    EXPECT_EQ(display.Icon(), icon) << words.size() << " words";
  }
  // No words at all is not an error: it takes the icon away.
  server.SetIcon({});
  EXPECT_TRUE(display.Icon().empty());
}

TEST_F(ServerTest, WakeFromAnotherThreadEndsAWaitWithoutDeadline)
{
  std::thread waker([&] {
    // Lets the wait begin first, so that the wake has to reach a thread that is already waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server.Wake();
  });
  server.WaitForEvents(Forever);
  waker.join();
}

TEST_F(ServerTest, WaitEndsAtItsDeadline)
{
  bigtime_t deadline = MonotonicNow() + 20'000;
  server.WaitForEvents(deadline);
  EXPECT_GE(MonotonicNow(), deadline);
}

TEST_F(ServerTest, WakesCoalesceIntoOne)
{
  std::vector<std::thread> wakers;
  for (int t = 0; t < 4; ++t)
    wakers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i)
        server.Wake();
    });
  // All 4000 wakes are made before anyone waits, so they have to be remembered, and as a single
  // one.
  for (std::thread& waker : wakers)
    waker.join();
  EXPECT_EQ(display.WakeCount(), 1);
  server.WaitForEvents(Forever);

  // Consumed: the next wait runs to its deadline, and a new wake counts anew.
  bigtime_t deadline = MonotonicNow() + 10'000;
  server.WaitForEvents(deadline);
  EXPECT_GE(MonotonicNow(), deadline);
  server.Wake();
  EXPECT_EQ(display.WakeCount(), 2);
}

TEST_F(ServerTest, SynchronousCursorIsShownWhenTheCallReturns)
{
  CursorBitmap hand;
  hand.image[0] = 0x80;
  hand.mask[0] = 0xc0;
  hand.hotX = 2;
  hand.hotY = 99; // clamped into the image
  std::atomic<bool> done = false;
  HeadlessCursor seen;
  std::thread setter([&] {
    server.SetCursor(hand, true);
    // Read straight after the call, with nothing in between to let the display catch up. The main
    // thread looks at seen after the join, so it needs no lock.
    seen = display.Cursor();
    server.SetCursor(hand, true); // shown already: nothing to do
    done = true;
    // Showing the same cursor again gives the display thread nothing to do, so without this wake
    // its wait might not end after done is set.
    server.Wake();
  });
  while (!done)
    server.WaitForEvents(Forever);
  setter.join();

  EXPECT_EQ(seen.changes, 1);
  EXPECT_FALSE(seen.system);
  EXPECT_EQ(seen.bitmap.image[0], 0x80);
  // The bitmap has 16 rows, so 99 is brought back to the last one, 15.
  EXPECT_EQ(seen.bitmap.hotY, 15);
  EXPECT_EQ(display.Cursor().changes, 1);

  server.SetCursor(SystemCursor::Hand, false);
  EXPECT_TRUE(display.Cursor().system);
  EXPECT_EQ(display.Cursor().systemCursor, SystemCursor::Hand);
}

TEST(DisplayServerOpenTest, CommandsBeforeOpenRunAtOpen)
{
  auto made = std::make_unique<HeadlessBackend>();
  // The backend stays where it is when its pointer is moved into the server, so this reference is
  // good for as long as the server lives.
  HeadlessBackend& display = *made;
  DisplayServer server(std::move(made));
  int32 window = server.CreateWindow(SpecAt(BRect(0, 0, 9, 9)), nullptr);
  server.ShowWindow(window);
  // Waiting here would hang the test, as this same thread has yet to call Open.
  server.SetCursor(SystemCursor::Hand, true); // closed: does not wait

  BString whyNot;
  ASSERT_EQ(server.Open(whyNot), B_OK);
  EXPECT_TRUE(display.StateOf(window).shown);
  EXPECT_EQ(display.Cursor().systemCursor, SystemCursor::Hand);
  server.Close();
}

TEST(DisplayServerOpenTest, NoDisplayFailsWithOneLine)
{
  auto made = std::make_unique<HeadlessBackend>();
  HeadlessBackend& display = *made;
  DisplayServer server(std::move(made));
  display.SetDisplayAvailable(false);

  BString whyNot;
  EXPECT_NE(server.Open(whyNot), B_OK);
  EXPECT_FALSE(whyNot.IsEmpty());
  // FindFirst gives B_ERROR when the text is not found, so this says that the reason has no line
  // break.
  EXPECT_EQ(whyNot.FindFirst("\n"), B_ERROR);
  server.WaitForEvents(Forever); // closed: returns at once

  display.SetDisplayAvailable(true);
  EXPECT_EQ(server.Open(whyNot), B_OK);
  server.Close();
}

TEST(DisplayServerOpenTest, ScreenFrameIsTheDisplaysOnceOpen)
{
  auto made = std::make_unique<HeadlessBackend>();
  HeadlessBackend& display = *made;
  DisplayServer server(std::move(made));
  display.SetScreenFrame(BRect(0, 0, 1919, 1199));
  EXPECT_FALSE(server.ScreenFrame().IsValid());

  BString whyNot;
  ASSERT_EQ(server.Open(whyNot), B_OK);
  BRect frame;
  // The main thread is in join and serves nothing meanwhile, so ScreenFrame has to answer without
  // the display thread.
  std::thread other([&] { frame = server.ScreenFrame(); });
  other.join();
  EXPECT_EQ(frame, BRect(0, 0, 1919, 1199));
  server.Close();
}

TEST_F(ServerTest, ReopenedDisplayForgetsWhatWasShown)
{
  // This window is neither hidden nor destroyed before the display closes. What the server
  // remembered of it must not keep the click from A once the display is open again.
  ShowWindow("M", BRect(0, 0, 9, 9), true);
  server.Close();
  BString whyNot;
  ASSERT_EQ(server.Open(whyNot), B_OK);

  int32 window = ShowWindow("A", BRect(20, 20, 29, 29));
  display.InjectMouseDown(window, BPoint(1, 1));
  Serve();
  EXPECT_EQ(trace.Take(), std::vector<std::string>{"A MouseDown 1,1 b1"});
}

TEST_F(ServerTest, ServerOfTheProcessIsOnTheHeadlessBackend)
{
  EXPECT_EQ(&HeadlessBackend::Default(), &DisplayServer::Default().Device());
  // Both ports are parts of the one server object. The casts give the address of the matching
  // base, which need not be the address of the object itself.
  EXPECT_EQ(&server_port(), static_cast<ServerPort*>(&DisplayServer::Default()));
  EXPECT_EQ(&app_server_port(), static_cast<AppServerPort*>(&DisplayServer::Default()));
}

// A sink that may not be called once DestroyWindow has returned: it is
// deleted right after, so a late call is also a use after free.
class GuardedSink : public WindowSink {
public:
  explicit GuardedSink(std::atomic<bool>& destroyed) : destroyed(destroyed) {}
  void DeliverInput(const InputEvent&) override
  {
    // Counted on entry, so that the destroyer can tell that input is flowing before it destroys
    // the window.
    ++calls;
    // Long enough for DestroyWindow to be called meanwhile.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    if (destroyed)
      ++late;
  }

  std::atomic<bool>& destroyed;
  std::atomic<int> calls = 0;
  // Shared by all the sinks, so the count outlives each of them and can be checked after the last
  // round.
  static inline std::atomic<int> late = 0;
};

TEST_F(ServerTest, NoSinkCallAfterDestroyWindowReturns)
{
  // The fault looked for depends on timing, so the race is run several times, each with a new
  // window and sink.
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> destroyed = false;
    auto sink = std::make_unique<GuardedSink>(destroyed);
    WindowSpec windowSpec;
    windowSpec.frame = BRect(0, 0, 99, 99);
    int32 window = server.CreateWindow(windowSpec, sink.get());
    server.ShowWindow(window);

    std::atomic<bool> stop = false;
    std::thread injector([&] {
      for (int i = 0; !stop; ++i)
        display.InjectMouseMoved(window, BPoint(i % 100, 0));
    });
    std::thread destroyer([&] {
      // Waits until calls are under way, so that DestroyWindow is likely to meet one in progress
      // and has to let it end before returning.
      while (sink->calls < 10)
        std::this_thread::yield();
      server.DestroyWindow(window);
      // The order matters: the flag is set once DestroyWindow has returned and before the sink is
      // deleted, and stop comes last so that the input and the serving go on through all of it.
      destroyed = true;
      sink.reset();
      stop = true;
    });
    while (!stop)
      server.WaitForEvents(MonotonicNow() + 1000);
    injector.join();
    destroyer.join();
    // Works off input that was injected for the window after it was destroyed, before the next
    // round starts.
    Serve();
  }
  EXPECT_EQ(GuardedSink::late, 0);
}

// Closing a window from its own sink, as a window does on its close box.
class SelfDestroyingSink : public WindowSink {
public:
  SelfDestroyingSink(DisplayServer& server) : server(server) {}
  void DeliverInput(const InputEvent& event) override
  {
    ++calls;
    // DestroyWindow is called from inside the sink's own call here, so it must not wait for that
    // call to end as it does for other threads.
    if (event.kind == InputEvent::Kind::CloseRequested)
      server.DestroyWindow(window);
  }

  DisplayServer& server;
  int32 window = 0;
  int calls = 0;
};

TEST_F(ServerTest, SinkMayDestroyItsOwnWindow)
{
  SelfDestroyingSink sink(server);
  // The sink has to exist before the window does, so it learns the window's id afterwards, before
  // any input is injected.
  sink.window = server.CreateWindow(SpecAt(BRect(0, 0, 9, 9)), &sink);
  server.ShowWindow(sink.window);
  display.InjectClose(sink.window);
  // Already queued when the close request is served, yet it must not be delivered: the sink is
  // called once, for the close.
  display.InjectMouseMoved(sink.window, BPoint(1, 1));
  Serve();
  EXPECT_EQ(sink.calls, 1);
  EXPECT_FALSE(display.StateOf(sink.window).exists);
}
