// The link label on the headless display: its colours and cursor as the
// pointer moves, presses and releases, what a release opens, its helpers
// and its geometry. Links open through a desktop of the test's own, set up
// before the program starts: a fake web browser that writes each link it
// is given to a file, and no other handler.

#include <URLView.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <Application.h>
#include <Cursor.h>
#include <List.h>

#include "FakeDesktop.h"
#include "HeadlessDisplay.h"

namespace fs = std::filesystem;

namespace {

// The web browser is the only handler.
const FakeDesktop desk({{"fake-browser", "Fake Browser", {"http"}}});

std::vector<std::string> Visits(size_t count = 0)
{
  return desk.Visits(count);
}

constexpr rgb_color kBlue = {0, 0, 255, 0};
constexpr rgb_color kRed = {255, 0, 0, 0};
constexpr rgb_color kDarkBlue = {0, 0, 120, 0};
constexpr rgb_color kParent = {216, 216, 216, 255};

bool Same(rgb_color a, rgb_color b)
{
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

std::string Name(rgb_color c)
{
  if (Same(c, kBlue))
    return "blue";
  if (Same(c, kRed))
    return "red";
  if (Same(c, kDarkBlue))
    return "dark blue";
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// The link's own cursor, as the display shows it.
bool ShowsLinkCursor()
{
  const HeadlessCursor cursor = Headless().Cursor();
  return !cursor.system && cursor.bitmap.image[2] == 0x38 && cursor.bitmap.image[3] == 0x00 &&
         cursor.bitmap.mask[4] == 0x3c && cursor.bitmap.hotX == 2 && cursor.bitmap.hotY == 1;
}

bool ShowsStandardCursor()
{
  const HeadlessCursor cursor = Headless().Cursor();
  return cursor.system && cursor.systemCursor == SystemCursor::Arrow;
}

// The label in a window: the view at 10, 20 in a parent of the About
// window's grey, 150 by 11 pixels, so that its text begins at its left edge
// and ends well before its right one.
class LinkTest : public ::testing::Test {
public:
  static constexpr float kLeft = 10;
  static constexpr float kTop = 20;

  void Show(URLView* link)
  {
    view = link;
    window = new RecordingWindow(BRect(100, 100, 299, 159), title.c_str(), trace);
    auto* parent = new BView(BRect(0, 0, 199, 59), "parent", B_FOLLOW_ALL, B_WILL_DRAW);
    parent->SetViewColor(kParent);
    parent->AddChild(view);
    window->AddChild(parent);
    window->Show();
    id = ServerWindow(title.c_str());
    ASSERT_NE(id, 0);
    ASSERT_TRUE(WaitFor([&] { return Headless().PresentCount(id) > 0; }));
  }
  void Show(const char* url = "http://vantler.example.org/page")
  {
    Show(new URLView(BRect(kLeft, kTop, kLeft + 149, kTop + 10), "link", "Visit my webpage", url));
  }
  void TearDown() override
  {
    if (window != nullptr)
      QuitWindow(window);
    desk.WaitForHandlers();
  }

  // Points in the view's coordinates.
  BPoint At(BPoint where) const { return where + BPoint(kLeft, kTop); }
  void Move(BPoint where) { Headless().InjectMouseMoved(id, At(where)); }
  void Press(BPoint where, int32 buttons = InputEvent::PrimaryButton)
  {
    Headless().InjectMouseDown(id, At(where), buttons);
  }
  void Release(BPoint where, int32 buttons = InputEvent::PrimaryButton)
  {
    Headless().InjectMouseUp(id, At(where), buttons);
  }
  std::string Colour()
  {
    EXPECT_TRUE(Settled(window));
    return Name(Locked(window, [&] { return view->HighColor(); }));
  }

  HeadlessDisplay display;
  BApplication app{"application/x.vnd.test-link"};
  Trace trace;
  std::string title = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  RecordingWindow* window = nullptr;
  URLView* view = nullptr;
  int32 id = 0;
  // On the text (low enough that the context menu's move 6 pixels up stays
  // on it), and off it to the right of the label's end.
  const BPoint onText{5, 7};
  const BPoint pastText{140, 7};
  const BPoint outside{5, 30};
};

TEST_F(LinkTest, ColourAtEachStepOfPressesMovesAndReleases)
{
  Show();
  const size_t before = Visits().size();
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* colour;
  };
  const Step steps[] = {
      {"attached", [] {}, "blue"},
      {"pointer onto the text", [&] { Move(onText); }, "dark blue"},
      {"press", [&] { Press(onText); }, "red"},
      {"moved by 10", [&] { Move(onText + BPoint(10, 0)); }, "red"},
      {"released on the text: opens", [&] { Release(onText + BPoint(10, 0)); }, "dark blue"},
      {"second press", [&] { Press(onText); }, "red"},
      {"moved by 11: a drag", [&] { Move(onText + BPoint(11, 0)); }, "blue"},
      {"moved back", [&] { Move(onText); }, "blue"},
      {"released after the drag: opens nothing", [&] { Release(onText); }, "dark blue"},
      {"pointer off the text", [&] { Move(pastText); }, "blue"},
      {"back on the text", [&] { Move(onText); }, "dark blue"},
      {"pointer leaves the view", [&] { Move(outside); }, "blue"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(Colour(), step.colour);
  }
  ASSERT_EQ(Visits(before + 1).size(), before + 1);
  EXPECT_EQ(Visits().back(), "http://vantler.example.org/page");
  EXPECT_TRUE(ShowsStandardCursor());
}

// A press that came without the pointer resting on the text first, dragged
// and released on the text: the hover colour the release shows goes when
// the pointer leaves the text.
TEST_F(LinkTest, HoverColourOfAReleaseGoesWithThePointer)
{
  Show();
  Press(onText);
  Move(onText + BPoint(1, 0));
  EXPECT_EQ(Colour(), "red");
  Move(onText + BPoint(12, 0));
  EXPECT_EQ(Colour(), "blue");
  Release(onText + BPoint(12, 0));
  EXPECT_EQ(Colour(), "dark blue");
  Move(pastText);
  EXPECT_EQ(Colour(), "blue");
}

TEST_F(LinkTest, TheStateColourIsWhatTheLabelIsDrawnIn)
{
  Show();
  font_height height;
  Locked(window, [&] { view->GetFontHeight(&height); });
  // The underline's row, in the window: one row below the baseline.
  const auto underline = static_cast<int32>(kTop + 10 - height.descent * 0.5f - 1 + 1);
  const auto x = static_cast<int32>(kLeft + 3);
  auto pixel = [&] { return Headless().FrameOf(id).At(x, underline); };
  EXPECT_TRUE(WaitFor([&] { return pixel() == 0x0000ff; })) << std::hex << pixel();
  Move(onText);
  EXPECT_TRUE(WaitFor([&] { return pixel() == 0x000078; })) << std::hex << pixel();
  Press(onText);
  EXPECT_TRUE(WaitFor([&] { return pixel() == 0xff0000; })) << std::hex << pixel();
  Release(onText);
  EXPECT_TRUE(WaitFor([&] { return pixel() == 0x000078; })) << std::hex << pixel();
  // Right of the label's end the view shows its parent's grey.
  EXPECT_EQ(Headless().FrameOf(id).At(static_cast<int32>(kLeft + 140), underline), 0xd8d8d8u);
}

// Drawing a state again gives its first drawing's pixels: the smoothed
// text is drawn against the low colour, not blended over the last drawing.
TEST_F(LinkTest, RedrawingAStateGivesTheSamePixels)
{
  Show();
  auto label = [&] {
    const HeadlessFrame frame = Headless().FrameOf(id);
    std::vector<uint32> pixels;
    for (auto y = static_cast<int32>(kTop); y <= static_cast<int32>(kTop + 10); ++y)
      for (auto x = static_cast<int32>(kLeft); x <= static_cast<int32>(kLeft + 149); ++x)
        pixels.push_back(frame.At(x, y));
    return pixels;
  };
  struct State {
    const char* name;
    std::function<void()> enter;
  };
  const State states[] = {
      {"normal", [] {}},
      {"hovered", [&] { Move(onText); }},
      {"pressed", [&] { Press(onText); }},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    state.enter();
    ASSERT_TRUE(Settled(window));
    const std::vector<uint32> first = label();
    Locked(window, [&] {
      for (int i = 0; i < 50; ++i)
        view->Draw(view->Bounds());
      view->Flush();
    });
    ASSERT_TRUE(Settled(window));
    EXPECT_EQ(label(), first);
  }
}

TEST_F(LinkTest, CursorIsTheLinksOnTheTextAndTheDesktopsOffIt)
{
  Show();
  view->SetHoverEnabled(false);
  struct Step {
    const char* name;
    std::function<void()> act;
    bool linkCursor;
    const char* colour;
  };
  const Step steps[] = {
      {"onto the text", [&] { Move(onText); }, true, "blue"},
      {"along the text", [&] { Move(onText + BPoint(20, 0)); }, true, "blue"},
      {"past its end", [&] { Move(pastText); }, false, "blue"},
      {"back on it", [&] { Move(onText); }, true, "blue"},
      // The text begins at the view's edge: the pointer leaves from it.
      {"out of the view from the text", [&] { Move(outside); }, false, "blue"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(Colour(), step.colour);
    EXPECT_EQ(ShowsLinkCursor(), step.linkCursor);
    EXPECT_EQ(ShowsStandardCursor(), !step.linkCursor);
  }
}

TEST_F(LinkTest, WhatAReleaseOpens)
{
  struct Case {
    const char* name;
    std::function<void(LinkTest&)> act;
    bool draggable;
    bool opens;
    const char* colour; // after the release, the pointer on the text
  };
  const Case cases[] = {
      {"a press off the text",
       [](LinkTest& t) {
         t.Press(t.pastText);
         t.Release(t.onText);
       },
       true, false, "dark blue"},
      {"both buttons down",
       [](LinkTest& t) {
         t.Press(t.onText, InputEvent::PrimaryButton | InputEvent::SecondaryButton);
         t.Release(t.onText, InputEvent::PrimaryButton | InputEvent::SecondaryButton);
       },
       true, true, "dark blue"},
      {"the secondary button alone: a menu, closed without a choice",
       [](LinkTest& t) {
         t.Press(t.onText, InputEvent::SecondaryButton);
         t.Release(t.onText, InputEvent::SecondaryButton);
         std::vector<int32> menus;
         ASSERT_TRUE(WaitFor([&] { return (menus = ShownPopups()).size() == 1; }));
         Headless().InjectKeyDown(menus[0], "\x1b");
         ASSERT_TRUE(WaitFor([] { return ShownPopups().empty(); }));
       },
       true, false, "dark blue"},
      {"released off the text",
       [](LinkTest& t) {
         t.Press(t.onText);
         t.Release(t.pastText);
       },
       false, false, "blue"},
      {"not draggable: out of the view and back",
       [](LinkTest& t) {
         t.Press(t.onText);
         t.Move(t.outside);
         EXPECT_EQ(t.Colour(), "blue");
         t.Move(t.onText);
         EXPECT_EQ(t.Colour(), "red");
         t.Release(t.onText);
       },
       false, true, "dark blue"},
      {"not draggable: moved by 30",
       [](LinkTest& t) {
         t.Press(t.onText);
         t.Move(t.onText + BPoint(30, 0));
         EXPECT_EQ(t.Colour(), "red");
         t.Release(t.onText + BPoint(30, 0));
       },
       false, true, "dark blue"},
      {"draggable: out of the view and back",
       [](LinkTest& t) {
         t.Press(t.onText);
         t.Move(t.outside);
         t.Move(t.onText);
         EXPECT_EQ(t.Colour(), "blue");
         t.Release(t.onText);
       },
       true, false, "dark blue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    title = c.name;
    Show();
    view->SetDraggable(c.draggable);
    const size_t before = Visits().size();
    c.act(*this);
    EXPECT_EQ(Colour(), c.colour);
    if (c.opens)
      EXPECT_EQ(Visits(before + 1).size(), before + 1);
    else
      EXPECT_EQ(Visits().size(), before);
    QuitWindow(window);
    window = nullptr;
  }
}

// A release on the text opens the link by its kind; without a program for
// the kind, a warning says so until it is dismissed.
TEST_F(LinkTest, LinksOpenByTheirKindOrWarn)
{
  struct Case {
    const char* url;
    const char* visit; // what the browser is given; null for nothing
    const char* alert; // the warning's title; null for none
  };
  const Case cases[] = {
      {"http://vantler.example.org/a b", "http://vantler.example.org/a b", nullptr},
      // A local file reaches the program as its path.
      {"file:///tmp/index.html", "/tmp/index.html", nullptr},
      {"mailto:someone@example.org", nullptr, "E-mail Warning"},
      {"ftp://ftp.example.org/", nullptr, "FTP Warning"},
      {"https://vantler.example.org/", nullptr, nullptr},
      {"HTTP://vantler.example.org/", nullptr, nullptr},
      {"Mailto:someone@example.org", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    title = std::string("link ") + c.url;
    Show(c.url);
    const size_t before = Visits().size();
    Press(onText);
    Release(onText);
    if (c.alert != nullptr) {
      const int32 alert = ServerWindow(c.alert);
      ASSERT_NE(alert, 0);
      // The window waits for the warning meanwhile.
      EXPECT_TRUE(Headless().StateOf(id).shown);
      Headless().InjectKeyDown(alert, "\n");
      EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(alert).exists; }));
    }
    EXPECT_EQ(Colour(), "dark blue");
    if (c.visit != nullptr) {
      ASSERT_EQ(Visits(before + 1).size(), before + 1);
      EXPECT_EQ(Visits().back(), c.visit);
    } else {
      EXPECT_EQ(Visits().size(), before);
    }
    QuitWindow(window);
    window = nullptr;
  }
}

TEST(Link, SettingsAfterConstruction)
{
  URLView view(BRect(0, 0, 99, 10), "link", "label", "http://example.org/");
  EXPECT_EQ(Name(view.Color()), "blue");
  EXPECT_EQ(view.Color().alpha, 0);
  EXPECT_EQ(Name(view.ClickColor()), "red");
  EXPECT_EQ(Name(view.HoverColor()), "dark blue");
  EXPECT_TRUE(view.IsHoverEnabled());
  EXPECT_TRUE(view.IsDraggable());
  EXPECT_EQ(view.UnderlineThickness(), 1);
  EXPECT_EQ(view.IconSize(), B_MINI_ICON);
  EXPECT_STREQ(view.Text(), "label");
  EXPECT_STREQ(view.URL(), "http://example.org/");
  EXPECT_EQ(view.Attributes()->CountItems(), 0);

  struct Size {
    int32 given;
    icon_size stored;
  };
  for (const Size& size : {Size{B_MINI_ICON, B_MINI_ICON}, Size{B_LARGE_ICON, B_LARGE_ICON},
                           Size{0, B_LARGE_ICON}, Size{64, B_LARGE_ICON}}) {
    SCOPED_TRACE(size.given);
    view.SetIconSize(static_cast<icon_size>(size.given));
    EXPECT_EQ(view.IconSize(), size.stored);
  }

  view.AddAttribute("META:nickname", "tolvane");
  view.AddAttribute("META:group", "friends");
  ASSERT_EQ(view.Attributes()->CountItems(), 2);
  const auto* second = static_cast<const AttributePair*>(view.Attributes()->ItemAt(1));
  EXPECT_STREQ(second->name->String(), "META:group");
  EXPECT_STREQ(second->value->String(), "friends");
}

TEST(Link, KindsAndTheImportantPartOfALink)
{
  struct Case {
    const char* url;
    bool email;
    bool ftp;
    const char* important;
  };
  const Case cases[] = {
      {"mailto:someone@example.org", true, false, "someone@example.org"},
      {"mailto:", true, false, ""},
      {"MAILTO:someone@example.org", false, false, "MAILTO:someone@example.org"},
      {"Mailto:someone@example.org", false, false, "Mailto:someone@example.org"},
      {" mailto:someone@example.org", false, false, " mailto:someone@example.org"},
      {"http://example.org/mailto:x", false, false, "http://example.org/mailto:x"},
      {"ftp://ftp.example.org/", false, true, "ftp://ftp.example.org/"},
      {"FTP://ftp.example.org/", false, false, "FTP://ftp.example.org/"},
      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const URLView view(BRect(0, 0, 99, 10), "link", "label", c.url);
    EXPECT_EQ(view.IsEmailLink(), c.email);
    EXPECT_EQ(view.IsFTPLink(), c.ftp);
    EXPECT_STREQ(view.GetImportantURL().String(), c.important);
  }
}

// In the view's font, DejaVu Sans at 10 pixels: ascent 10, descent 3.
TEST(Link, TextAndUrlRectanglesFollowTheFontAndTheUnderline)
{
  URLView view(BRect(10, 20, 159, 30), "link", "Visit my webpage", "http://vantler.example.org/");
  font_height height;
  view.GetFontHeight(&height);
  ASSERT_EQ(height.ascent, 10);
  ASSERT_EQ(height.descent, 3);
  const float label = view.StringWidth("Visit my webpage");
  const float link = view.StringWidth("http://vantler.example.org/");
  EXPECT_EQ(label, 88);
  EXPECT_EQ(link, 131);
  // In a view 11 pixels high the text's top is the view's top.
  EXPECT_EQ(view.GetTextRect(), BRect(0, 0, 88, 9));
  EXPECT_EQ(view.GetURLRect(), BRect(0, 0, 131, 9));
  view.SetUnderlineThickness(3);
  EXPECT_EQ(view.GetTextRect(), BRect(0, -2, 88, 9));

  const URLView empty(BRect(0, 0, 99, 10), "link", "", "");
  EXPECT_EQ(empty.GetTextRect(), BRect(0, 0, 0, 9));
  EXPECT_EQ(empty.GetURLRect(), BRect(0, 0, 0, 9));
}

} // namespace
