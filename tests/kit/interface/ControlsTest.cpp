// Boxes, string views, text views and buttons in windows on the headless
// display: their pixels, and what the mouse and the keys do to them.

#include <gtest/gtest.h>

#include <cstring>

#include "Box.h"
#include "Button.h"
#include "HeadlessDisplay.h"
#include "StringView.h"
#include "TextView.h"

namespace {

// Each test that shows a window builds its views, hands the root view to Show, and gets back the
// id by which the headless display knows the window. Input is injected and frames are read by that
// id, while the views themselves are queried inside Locked. Drawing and input handling happen
// asynchronously, so a test waits with WaitFor for a pixel or a trace entry, or with Settle,
// before it checks anything. Tests that loop over cases quit the window and clear the pointer
// after each round. The colour here is the background that the pixel checks compare with, the same
// as 216, 216, 216 in SetViewColor.
constexpr uint32 kPanel = 0xd8d8d8;

// The columns (x) that hold a pixel other than background in rows top to
// bottom of the frame: first and last, or -1, -1.
std::pair<int32, int32> InkColumns(const HeadlessFrame& frame, int32 left, int32 right, int32 top,
                                   int32 bottom, uint32 background)
{
  // Both column and row limits are inclusive. Since x only grows, first is set once and last is
  // simply overwritten. With no ink both stay -1, which is why callers wait for first >= 0.
  int32 first = -1, last = -1;
  for (int32 x = left; x <= right; ++x)
    for (int32 y = top; y <= bottom; ++y)
      if (frame.At(x, y) != background) {
        if (first < 0)
          first = x;
        last = x;
      }
  return {first, last};
}

// Owns the display, the trace and the one current window. TearDown runs before the members are
// destroyed, so the window is quit while display and trace still exist.
class ControlsTest : public ::testing::Test {
protected:
  // A window with view as its only child, shown; waits for its first frame.
  int32 Show(BView* view, BRect frame = BRect(100, 100, 299, 199))
  {
    // The title has to be set before this call, because the window's id is looked up by title
    // below. Tests that open several windows give each its own title for that reason.
    window = new RecordingWindow(frame, title.c_str(), trace);
    window->AddChild(view);
    window->Show();
    const int32 id = ServerWindow(title.c_str());
    // This must be an EXPECT: a fatal assertion returns without a value and cannot be used in a
    // function returning int32. A presented frame need not hold the view's drawing yet, so tests
    // wait for a pixel of their own afterwards.
    EXPECT_TRUE(WaitFor([&] { return Headless().PresentCount(id) > 0; }));
    return id;
  }
  // Waits until the window has handled every input injected so far, and
  // the screen shows what it drew.
  void Settle() { ASSERT_TRUE(Settled(window)); }
  void TearDown() override
  {
    // The pointer is null when a test showed no window or has already quit its last one.
    if (window != nullptr)
      QuitWindow(window);
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  HeadlessDisplay display;
  Trace trace;
  std::string title = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  RecordingWindow* window = nullptr;
};

// The box fills the 60 by 40 window, so row 39 is its bottom edge and (30, 20) lies in its
// interior. A fancy border is a groove, dark outside and light inside at the top; a plain one is a
// single raised line, light at top and left and dark at the bottom.
TEST_F(ControlsTest, BoxBordersAreBevelledInThePanelColour)
{
  struct Case {
    border_style border;
    uint32 top0, top1;       // the top edge's first two rows, at x = 20
    uint32 bottom0;          // the bottom row
    uint32 left0;            // the left column, at y = 20
  };
  const uint32 light = 0xebebeb, dark = 0x979797;
  const Case cases[] = {
      {B_FANCY_BORDER, dark, light, light, dark},
      {B_PLAIN_BORDER, light, kPanel, dark, light},
      {B_NO_BORDER, kPanel, kPanel, kPanel, kPanel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.border));
    title = "box " + std::to_string(static_cast<int>(c.border));
    auto* box = new BBox(BRect(0, 0, 59, 39), "box", B_FOLLOW_NONE, B_WILL_DRAW, c.border);
    const int32 id = Show(box, BRect(100, 100, 159, 139));
    ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).At(30, 20) == kPanel; }));
    const HeadlessFrame frame = Headless().FrameOf(id);
    EXPECT_EQ(frame.At(20, 0), c.top0);
    EXPECT_EQ(frame.At(20, 1), c.top1);
    EXPECT_EQ(frame.At(20, 39), c.bottom0);
    EXPECT_EQ(frame.At(0, 20), c.left0);
    EXPECT_EQ(frame.At(30, 20), kPanel);
    // Show overwrites the pointer, so this window must be quit before the next round. Clearing it
    // keeps TearDown from quitting it a second time.
    QuitWindow(window);
    window = nullptr;
  }
}

// Alignment is judged by the outermost ink columns, with a small tolerance because glyphs need not
// fill their advance width exactly.
TEST_F(ControlsTest, StringViewAlignsItsTextAndClipsItToTheView)
{
  struct Case {
    alignment align;
    const char* name;
  };
  const Case cases[] = {{B_ALIGN_LEFT, "left"}, {B_ALIGN_RIGHT, "right"}, {B_ALIGN_CENTER, "centre"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    title = std::string("string ") + c.name;
    auto* parent = new BView(BRect(0, 0, 199, 39), "parent", B_FOLLOW_NONE, B_WILL_DRAW);
    parent->SetViewColor(0xd8, 0xd8, 0xd8);
    auto* text = new BStringView(BRect(20, 10, 139, 29), "text", "Hello");
    text->SetAlignment(c.align);
    parent->AddChild(text);
    const int32 id = Show(parent, BRect(100, 100, 299, 139));
    ASSERT_TRUE(WaitFor([&] {
      const HeadlessFrame f = Headless().FrameOf(id);
      // The window spans x 100 to 299 inclusive, hence 200 columns. Checking the width first keeps
      // InkColumns from reading columns that the frame does not have yet.
      return f.width == 200 && InkColumns(f, 0, 199, 0, 39, kPanel).first >= 0;
    }));
    const auto [first, last] = InkColumns(Headless().FrameOf(id), 0, 199, 0, 39, kPanel);
    const float width = Locked(window, [&] { return text->StringWidth("Hello"); });
    switch (c.align) {
    case B_ALIGN_LEFT:
      EXPECT_NEAR(first, 20, 1);
      break;
    case B_ALIGN_RIGHT:
      EXPECT_NEAR(last, 139, 1);
      break;
    case B_ALIGN_CENTER:
      // The view covers columns 20 to 139, whose middle is (20 + 139) / 2 = 79.5.
      EXPECT_NEAR((first + last) / 2.0, 79.5, 1.5);
      break;
    }
    // Both ink columns are inclusive, so the count is last - first + 1.
    EXPECT_NEAR(last - first + 1, width, 2);
    QuitWindow(window);
    window = nullptr;
  }

  // Text longer than the view stops at its edge, and the sibling beside it
  // keeps its own colour.
  title = "string clipped";
  auto* parent = new BView(BRect(0, 0, 199, 39), "parent", B_FOLLOW_NONE, B_WILL_DRAW);
  parent->SetViewColor(0xd8, 0xd8, 0xd8);
  auto* text = new BStringView(BRect(10, 10, 59, 29), "text", "A rather long line of text");
  parent->AddChild(text);
  const int32 id = Show(parent, BRect(100, 100, 299, 139));
  ASSERT_TRUE(WaitFor([&] { return InkColumns(Headless().FrameOf(id), 0, 199, 0, 39, kPanel).first >= 0; }));
  const auto [first, last] = InkColumns(Headless().FrameOf(id), 0, 199, 0, 39, kPanel);
  EXPECT_GE(first, 10);
  EXPECT_LE(last, 59);
  EXPECT_GE(last, 55); // the text does reach the edge
  EXPECT_STREQ(Locked(window, [&] { return text->Text(); }), "A rather long line of text");
  // A null text must read back as an empty string, not as a null pointer.
  Locked(window, [&] { text->SetText(nullptr); return 0; });
  EXPECT_STREQ(Locked(window, [&] { return text->Text(); }), "");
}

const char* const kAbout =
    "Welcome to the program\n\nThis text is long enough to wrap over several lines of the "
    "text rectangle, at word boundaries only.\nA second paragraph.";

// The order matters: the text is inserted before the heading's range is styled, and the view is
// made stylable first, since otherwise the font would apply to the whole text. The caller passes
// the new view to Show, which adds it to a window.
BTextView* AboutText(BRect frame, BRect textRect)
{
  auto* view = new BTextView(frame, "text", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  view->MakeSelectable(false);
  view->MakeEditable(false);
  view->SetViewColor(216, 216, 216);
  view->SetStylable(true);
  view->Insert(kAbout);
  BFont bold(be_bold_font);
  bold.SetSize(14);
  view->SetFontAndColor(0, static_cast<int32>(std::strlen("Welcome to the program")), &bold, B_FONT_ALL);
  return view;
}

TEST_F(ControlsTest, TextViewWrapsAtWordsWithinTheTextRectangle)
{
  BTextView* view = AboutText(BRect(0, 0, 199, 199), BRect(5, 5, 154, 194));
  const int32 id = Show(view, BRect(100, 100, 299, 299));
  const std::string text = kAbout;
  Locked(window, [&] {
    EXPECT_GT(view->CountLines(), 4);
    // No word is split over two lines.
    for (std::size_t i = 1; i < text.size(); ++i) {
      // Two neighbouring characters that are neither space nor newline belong to one word, so they
      // must be on the same line.
      if (text[i] != ' ' && text[i] != '\n' && text[i - 1] != ' ' && text[i - 1] != '\n') {
        EXPECT_EQ(view->LineAt(static_cast<int32>(i)), view->LineAt(static_cast<int32>(i - 1)))
            << "split at " << i;
      }
    }
    // The newlines end lines.
    const auto second = static_cast<int32>(text.find("A second"));
    // The offset second - 1 is the newline itself, which counts as part of the line it ends.
    EXPECT_EQ(view->LineAt(second), view->LineAt(second - 1) + 1);
    return 0;
  });
  // The ink stays inside the text rectangle's columns.
  ASSERT_TRUE(WaitFor([&] { return InkColumns(Headless().FrameOf(id), 0, 199, 0, 199, kPanel).first >= 0; }));
  const auto [first, last] = InkColumns(Headless().FrameOf(id), 0, 199, 0, 199, kPanel);
  // Anti-aliasing may touch the column before the pen.
  EXPECT_GE(first, 4);
  EXPECT_LE(last, 154);
  // The text rectangle ends at column 154, so ink past 120 shows that lines are not broken much
  // too early.
  EXPECT_GT(last, 120); // and the lines fill it
}

TEST_F(ControlsTest, TextViewStylesOnlyTheRangeGiven)
{
  BTextView* view = AboutText(BRect(0, 0, 199, 199), BRect(5, 5, 194, 194));
  Show(view, BRect(100, 100, 299, 299));
  const auto welcome = static_cast<int32>(std::strlen("Welcome to the program"));
  struct Case {
    int32 offset;
    bool bold;
    float size;
  };
  // The heading has 22 characters and the styled range excludes its end: offset 21 is still bold
  // at 14, while offset 22, the newline, is already plain at 10.
  const Case cases[] = {{0, true, 14}, {welcome - 1, true, 14}, {welcome, false, 10},
                        {welcome + 1, false, 10}, {welcome + 10, false, 10}};
  Locked(window, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.offset);
      BFont font;
      rgb_color color;
      view->GetFontAndColor(c.offset, &font, &color);
      EXPECT_EQ(font.IsBold(), c.bold);
      EXPECT_EQ(font.Size(), c.size);
      EXPECT_EQ(color, make_color(0, 0, 0));
    }
    // The bold line is taller than a plain one.
    EXPECT_GT(view->TextHeight(0, 0), view->TextHeight(2, 2));
    return 0;
  });

  // Without styles, a font applies to the whole text.
  Locked(window, [&] {
    view->SetStylable(false);
    BFont big(be_plain_font);
    big.SetSize(20);
    // The range 3 to 4 is ignored in a view without styles. Offsets 0 and 32 both lie outside it,
    // yet both must report size 20.
    view->SetFontAndColor(3, 4, &big, B_FONT_SIZE);
    BFont first, later;
    view->GetFontAndColor(0, &first);
    view->GetFontAndColor(welcome + 10, &later);
    EXPECT_EQ(first.Size(), 20);
    EXPECT_TRUE(first == later);
    return 0;
  });
}

TEST_F(ControlsTest, TextViewThatIsNeitherSelectableNorEditableIgnoresTheMouseAndKeys)
{
  struct Case {
    const char* name;
    bool selectable;
    bool editable;
    bool selects;
    bool types;
  };
  const Case cases[] = {{"inert", false, false, false, false},
                        {"selectable", true, false, true, false},
                        {"editable", true, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    title = std::string("text ") + c.name;
    BTextView* view = AboutText(BRect(0, 0, 199, 199), BRect(5, 5, 194, 194));
    // These override the two flags that AboutText turned off, before the view is shown.
    view->MakeSelectable(c.selectable);
    view->MakeEditable(c.editable);
    const int32 id = Show(view, BRect(100, 100, 299, 299));
    ASSERT_TRUE(WaitFor([&] { return InkColumns(Headless().FrameOf(id), 0, 199, 0, 199, kPanel).first >= 0; }));
    // Before the view has the focus, a key goes nowhere.
    Headless().InjectKeyDown(id, "~");
    Settle();
    // Taken after Settle, so that drawing caused by earlier input is not counted against the drag
    // below.
    const HeadlessFrame before = Headless().FrameOf(id);
    const int32 presents = Headless().PresentCount(id);

    // The view sits at the window's origin, so these points are also view coordinates. The drag
    // runs from one line of the wrapped text to lower ones.
    Headless().InjectMouseDown(id, BPoint(8, 40));
    Headless().InjectMouseMoved(id, BPoint(90, 60));
    Headless().InjectMouseMoved(id, BPoint(150, 70));
    Headless().InjectMouseUp(id, BPoint(150, 70));
    Settle();
    int32 start = -1, end = -1;
    // Read before the next key, because typing replaces the selection and these offsets are needed
    // to build the expected text.
    Locked(window, [&] { view->GetSelection(&start, &end); return 0; });
    EXPECT_EQ(start < end, c.selects) << start << ".." << end;
    if (!c.selects && !c.types) {
      // Nothing was drawn again, so nothing reaches the screen.
      EXPECT_FALSE(Headless().WaitForPresentCount(id, presents + 1, 100000));
      EXPECT_EQ(Headless().FrameOf(id).pixels, before.pixels);
    }
    // A key replaces the selection only in an editable view.
    Headless().InjectKeyDown(id, "~");
    Settle();
    const std::string text = Locked(window, [&] { return std::string(view->Text()); });
    // The character typed does not occur in the original text, so an insertion anywhere would make
    // the comparison fail.
    EXPECT_EQ(text, c.types ? std::string(kAbout).replace(start, end - start, "~") : std::string(kAbout));
    QuitWindow(window);
    window = nullptr;
  }
}

TEST_F(ControlsTest, ButtonPostsItsMessageToTheWindowOnAClickOnIt)
{
  auto* button = new BButton(BRect(10, 10, 10, 10), "button", "Press me", new BMessage('PRES'));
  button->ResizeToPreferred();
  const int32 id = Show(button);
  // The button is a direct child of the window, so its frame can be used as it is for injected
  // points and for pixels.
  const BRect frame = Locked(window, [&] { return button->Frame(); });
  const BPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  ASSERT_TRUE(WaitFor([&] { return Headless().FrameOf(id).At(static_cast<int32>(frame.left + 8), static_cast<int32>(centre.y)) == kPanel; }));
  // The probe lies 8 pixels inside the left edge at half height, on the face rather than on the
  // border.
  const uint32 up = Headless().FrameOf(id).At(static_cast<int32>(frame.left + 8), static_cast<int32>(centre.y));

  auto face = [&] {
    return Headless().FrameOf(id).At(static_cast<int32>(frame.left + 8), static_cast<int32>(centre.y));
  };

  // Pressed: the face darkens while the button is held.
  Headless().InjectMouseDown(id, centre);
  EXPECT_TRUE(WaitFor([&] { return face() != up; }));
  // Pressing alone must not send the message; only the release over the button does.
  EXPECT_FALSE(trace.Has("got PRES"));
  // Leaving it shows it up again; coming back and releasing sends the message.
  Headless().InjectMouseMoved(id, BPoint(frame.right + 20, centre.y));
  EXPECT_TRUE(WaitFor([&] { return face() == up; }));
  Headless().InjectMouseMoved(id, centre);
  EXPECT_TRUE(WaitFor([&] { return face() != up; }));
  Headless().InjectMouseUp(id, centre);
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got PRES"); }));
  EXPECT_TRUE(WaitFor([&] { return face() == up; }));

  // A release away from it sends nothing; nor does a disabled button.
  Headless().InjectMouseDown(id, centre);
  Headless().InjectMouseMoved(id, BPoint(frame.right + 20, centre.y));
  Headless().InjectMouseUp(id, BPoint(frame.right + 20, centre.y));
  Settle();
  // The Settle before this lets the window handle the release while the button is still enabled,
  // so the two cases stay separate.
  Locked(window, [&] { button->SetEnabled(false); return 0; });
  Headless().InjectMouseDown(id, centre);
  Headless().InjectMouseUp(id, centre);
  Settle();
  // The one message is from the first complete click; neither later attempt may add to it.
  EXPECT_EQ(trace.Count("got PRES"), 1);
}

TEST_F(ControlsTest, EnterPressesTheDefaultButton)
{
  auto* parent = new BView(BRect(0, 0, 199, 99), "parent", B_FOLLOW_NONE, B_WILL_DRAW);
  parent->SetViewColor(216, 216, 216);
  auto* plain = new BButton(BRect(10, 10, 90, 40), "plain", "Plain", new BMessage('PLAN'));
  auto* ok = new BButton(BRect(100, 10, 180, 40), "ok", "OK", new BMessage('OKAY'));
  // The window has to take the button as its default when the view tree is attached, since there
  // is no window to tell at this point.
  ok->MakeDefault(true); // before it is in a window
  parent->AddChild(plain);
  parent->AddChild(ok);
  const int32 id = Show(parent);
  EXPECT_TRUE(Locked(window, [&] { return window->DefaultButton() == ok && ok->IsDefault() && !plain->IsDefault(); }));
  Headless().InjectKeyDown(id, "\n");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got OKAY"); }));
  EXPECT_FALSE(trace.Has("got PLAN"));

  // The default is drawn: its ring is darker than the plain button's edge.
  const HeadlessFrame frame = Headless().FrameOf(id);
  EXPECT_EQ(frame.At(50, 11), kPanel);
  // The low byte is the blue channel, 0xd8 in the panel colour. Both probes are one row below the
  // top of their button's frame, where only the default has its ring.
  EXPECT_LT(frame.At(140, 11) & 0xff, 0x80u);

  // Another default takes over; a view leaving clears it.
  Locked(window, [&] { plain->MakeDefault(true); return 0; });
  Headless().InjectKeyDown(id, "\n");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got PLAN"); }));
  // Removing the view hands it back to the test, which must delete it. The window must forget it
  // too, or DefaultButton would return a dangling pointer.
  Locked(window, [&] { plain->RemoveSelf(); delete plain; return 0; });
  EXPECT_EQ(Locked(window, [&] { return window->DefaultButton(); }), nullptr);
}

// These buttons live on the stack and are never added to a window, so the preferred size must be
// computable from the label and font alone.
TEST_F(ControlsTest, ButtonPreferredSizeFollowsTheLabelAndTheFont)
{
  const char* const shorter = "Cancel this";
  const char* const longer = "Cancel this operation now";
  BButton shortButton(BRect(0, 0, 0, 0), "short", shorter, nullptr);
  BButton longButton(BRect(0, 0, 0, 0), "long", longer, nullptr);
  float shortWidth = 0, shortHeight = 0, longWidth = 0, longHeight = 0;
  shortButton.GetPreferredSize(&shortWidth, &shortHeight);
  longButton.GetPreferredSize(&longWidth, &longHeight);
  // The padding around the label is the same for both buttons and cancels out, leaving the
  // difference of the label widths, give or take rounding.
  EXPECT_NEAR(longWidth - shortWidth, longButton.StringWidth(longer) - longButton.StringWidth(shorter), 1);
  EXPECT_EQ(shortHeight, longHeight);
  font_height height;
  be_plain_font->GetHeight(&height);
  EXPECT_GT(shortHeight, height.ascent + height.descent);
  EXPECT_GT(shortWidth, shortButton.StringWidth(shorter));

  BFont big(be_plain_font);
  big.SetSize(24);
  longButton.SetFont(&big);
  float bigWidth = 0, bigHeight = 0;
  longButton.GetPreferredSize(&bigWidth, &bigHeight);
  EXPECT_GT(bigWidth, longWidth);
  EXPECT_GT(bigHeight, longHeight + 10);
  longButton.ResizeToPreferred();
  EXPECT_EQ(longButton.Bounds().Width(), bigWidth);
  EXPECT_EQ(longButton.Bounds().Height(), bigHeight);
}

} // namespace
