// Menus that do not fit the screen, on a headless screen of 1280 by 1024:
// one of 200 items scrolls, labels wider than the screen are cut with an ellipsis,
// and a submenu with no room on the right opens on the left.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "HeadlessDisplay.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "MenuModel.h"

namespace {

constexpr int32 kItems = 200;
const BRect kScreen(0, 0, 1279, 1023);

// Sets the screen before the display opens, and puts the default back.
struct TallScreen {
  TallScreen() { Headless().SetScreenFrame(kScreen); }
  ~TallScreen() { Headless().SetScreenFrame(BRect(0, 0, 1279, 799)); }
};

class TallMenuTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // At the screen's right edge, so that submenus have no room there.
    window = new RecordingWindow(BRect(880, 100, 1279, 299), "tall", trace);
    auto* bar = new BMenuBar(window->Bounds(), "menuBar");
    auto* many = new BMenu("Many");
    for (int32 i = 0; i < kItems; ++i) {
      auto* message = new BMessage('ITEM');
      (void)message->AddInt32("Number", i);
      many->AddItem(new BMenuItem(("Item " + std::to_string(i)).c_str(), message));
    }
    bar->AddItem(many);
    auto* wide = new BMenu("Wide");
    wide->AddItem(new BMenuItem(std::string(400, 'W').c_str(), new BMessage('WIDE'), 'W'));
    // A name a hostile list once held: a megabyte.
    wide->AddItem(new BMenuItem(std::string(1 << 20, 'M').c_str(), new BMessage('HUGE')));
    wide->AddItem(new BMenuItem("Short", new BMessage('SHRT')));
    bar->AddItem(wide);
    auto* side = new BMenu("Side");
    auto* opens = new BMenu("Opens");
    opens->AddItem(new BMenuItem(std::string(60, 'S').c_str(), new BMessage('SIDE')));
    side->AddItem(opens);
    bar->AddItem(side);
    window->AddChild(bar);
    window->Show();
    id = ServerWindow("tall");
    ASSERT_NE(id, 0);
    titles = Locked(window, [&] { return MenuModel::Of(*bar, true); });
  }
  void TearDown() override
  {
    QuitWindow(window);
    WaitFor([] { return ShownPopups().empty(); });
  }

  static BPoint Centre(BRect r) { return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  const MenuModel& MenuOf(int32 title) const { return *titles->entries[static_cast<std::size_t>(title)].submenu; }
  void Click(int32 target, BPoint where)
  {
    Headless().InjectMouseDown(target, where);
    Headless().InjectMouseUp(target, where);
  }
  // Opens the menu of the title and returns its window.
  int32 Open(int32 title)
  {
    Click(id, Centre(titles->frames[static_cast<std::size_t>(title)]));
    std::vector<int32> shown;
    EXPECT_TRUE(WaitFor([&] { return (shown = ShownPopups()).size() == 1; }));
    const int32 menu = shown.empty() ? 0 : shown.back();
    // Drawn, and inside the screen.
    EXPECT_TRUE(WaitFor([&] { return Headless().FrameOf(menu).width > 0; }));
    const BRect frame = Headless().StateOf(menu).frame;
    EXPECT_TRUE(kScreen.Contains(frame)) << frame.left << "," << frame.top << " " << frame.right
                                         << "," << frame.bottom;
    return menu;
  }

  // Where item index of the tall menu shows when it is scrolled to its end.
  BPoint LastPlace(int32 index) const
  {
    const MenuModel& many = MenuOf(0);
    const float arrow = MenuModel::ScrollArrowHeight;
    const float maxScroll = many.bounds.Height() - tallFrame.Height() + 2 * arrow;
    return Centre(many.frames[static_cast<std::size_t>(index)].OffsetByCopy(0, arrow - maxScroll));
  }
  BPoint UpArrow() const { return BPoint(50, MenuModel::Border + MenuModel::ScrollArrowHeight / 2); }
  BPoint DownArrow() const
  {
    return BPoint(50, tallFrame.Height() - MenuModel::Border - MenuModel::ScrollArrowHeight / 2);
  }
  // Opens the tall menu, which reaches from below its title to the
  // screen's bottom.
  int32 OpenTall()
  {
    const int32 menu = Open(0);
    tallFrame = Headless().StateOf(menu).frame;
    const BRect barFrame = titles->bounds;
    EXPECT_EQ(tallFrame.top, 100 + barFrame.bottom + 1);
    EXPECT_EQ(tallFrame.bottom, kScreen.bottom);
    // The arrows differ once the menu has drawn itself, the up one dimmed
    // at the top; before that the frame is blank.
    EXPECT_TRUE(WaitFor([&] { return ArrowTip(menu, UpArrow()) != ArrowTip(menu, DownArrow()); }));
    return menu;
  }
  uint32 Pixel(int32 menu, BPoint p) const
  {
    return Headless().FrameOf(menu).At(static_cast<int32>(p.x), static_cast<int32>(p.y));
  }
  // Whether the item at place shows selected: its background, left of
  // its label.
  bool Highlighted(int32 menu, BPoint place) const
  {
    return Pixel(menu, BPoint(MenuModel::Border + 2, place.y)) == 0x7378b8;
  }
  // The tip of an arrow: dimmed at the end it cannot scroll past.
  uint32 ArrowTip(int32 menu, BPoint arrow) const
  {
    const float mid = std::floor(MenuOf(0).bounds.right / 2);
    return Pixel(menu, BPoint(mid, arrow.y));
  }

  TallScreen screen;
  HeadlessDisplay display;
  BRect tallFrame;
  Trace trace;
  RecordingWindow* window = nullptr;
  int32 id = 0;
  std::unique_ptr<MenuModel> titles;
};

TEST_F(TallMenuTest, ATallMenuTakesTheScreensHeightAndThePointerRestingOnAnArrowScrollsIt)
{
  const int32 menu = OpenTall();
  const uint32 dimmed = ArrowTip(menu, UpArrow());
  EXPECT_NE(ArrowTip(menu, DownArrow()), dimmed);

  // Resting on the down arrow scrolls to the end, where that arrow dims.
  Headless().InjectMouseMoved(menu, DownArrow());
  ASSERT_TRUE(WaitFor([&] { return ArrowTip(menu, DownArrow()) == dimmed; }, 30000000));
  EXPECT_NE(ArrowTip(menu, UpArrow()), dimmed);
  Headless().InjectMouseMoved(menu, LastPlace(kItems - 1));
  ASSERT_TRUE(WaitFor([&] { return Highlighted(menu, LastPlace(kItems - 1)); }));
  Click(menu, LastPlace(kItems - 1));
  EXPECT_TRUE(WaitFor([&] { return trace.Has("got ITEM Number=199"); }));
  EXPECT_TRUE(WaitFor([] { return ShownPopups().empty(); }));
}

TEST_F(TallMenuTest, TheArrowKeysScrollTheSelectionIntoSight)
{
  int32 menu = OpenTall();
  for (int32 i = 0; i < kItems; ++i)
    Headless().InjectKeyDown(menu, "\x1f");
  // The last item, selected, shows at the end of the menu.
  ASSERT_TRUE(WaitFor([&] { return Highlighted(menu, LastPlace(kItems - 1)); }));
  Headless().InjectKeyDown(menu, "\n");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got ITEM Number=199"); }));
  ASSERT_TRUE(WaitFor([] { return ShownPopups().empty(); }));

  // Down from the last item wraps to the first, at the top again.
  menu = OpenTall();
  Headless().InjectKeyDown(menu, "\x1e"); // up, from none: the last
  Headless().InjectKeyDown(menu, "\x1f"); // down: the first
  const BPoint first = Centre(MenuOf(0).frames[0].OffsetByCopy(0, MenuModel::ScrollArrowHeight));
  ASSERT_TRUE(WaitFor([&] { return Highlighted(menu, first); }));
  Headless().InjectKeyDown(menu, "\n");
  EXPECT_TRUE(WaitFor([&] { return trace.Has("got ITEM Number=0"); }));
}

TEST_F(TallMenuTest, TheWheelScrollsTheMenuUnderThePointer)
{
  const int32 menu = OpenTall();
  const uint32 dimmed = ArrowTip(menu, UpArrow());
  Headless().InjectMouseWheel(menu, BPoint(50, 500), 1000);
  ASSERT_TRUE(WaitFor([&] { return ArrowTip(menu, DownArrow()) == dimmed; }));
  Headless().InjectMouseWheel(menu, BPoint(50, 500), -1);
  ASSERT_TRUE(WaitFor([&] { return ArrowTip(menu, DownArrow()) != dimmed; }));
  Headless().InjectMouseWheel(menu, BPoint(50, 500), 1);
  ASSERT_TRUE(WaitFor([&] { return ArrowTip(menu, DownArrow()) == dimmed; }));
  Headless().InjectMouseMoved(menu, LastPlace(kItems - 2));
  Click(menu, LastPlace(kItems - 2));
  EXPECT_TRUE(WaitFor([&] { return trace.Has("got ITEM Number=198"); }));
}

TEST_F(TallMenuTest, WideLabelsAreCutWithAnEllipsisAndASubmenuOpensOnTheLeft)
{
  // Labels wider than the screen end in an ellipsis where the menu, with
  // the shortcut beside them, fills the screen's width.
  const MenuModel& model = MenuOf(1);
  const std::string ellipsis = "\xE2\x80\xA6";
  for (const int32 item : {0, 1}) {
    SCOPED_TRACE(item);
    const std::string label = model.entries[static_cast<std::size_t>(item)].label.String();
    EXPECT_EQ(label.substr(label.size() - ellipsis.size()), ellipsis);
    EXPECT_EQ(label.find_first_not_of(item == 0 ? 'W' : 'M'), label.size() - ellipsis.size());
  }
  EXPECT_STREQ(model.entries[2].label.String(), "Short");
  EXPECT_LE(model.bounds.Width(), kScreen.Width());
  EXPECT_GT(model.bounds.Width(), kScreen.Width() - 20);
  const int32 wide = Open(1);
  const BRect wideFrame = Headless().StateOf(wide).frame;
  EXPECT_GE(wideFrame.left, 0);
  EXPECT_EQ(wideFrame.right, kScreen.right);
  EXPECT_EQ(wideFrame.Width(), model.bounds.Width());
  Headless().InjectKeyDown(wide, "\x1b");
  ASSERT_TRUE(WaitFor([] { return ShownPopups().empty(); }));

  const int32 side = Open(2);
  Headless().InjectMouseMoved(side, Centre(MenuOf(2).frames[0]));
  std::vector<int32> shown;
  ASSERT_TRUE(WaitFor([&] { return (shown = ShownPopups()).size() == 2; }));
  const BRect sideFrame = Headless().StateOf(side).frame;
  const BRect subFrame = Headless().StateOf(shown.back()).frame;
  EXPECT_NEAR(subFrame.right, sideFrame.left, 1);
  EXPECT_TRUE(kScreen.Contains(subFrame));
  Click(shown.back(), Centre(MenuOf(2).entries[0].submenu->frames[0]));
  EXPECT_TRUE(WaitFor([&] { return trace.Has("got SIDE"); }));
}

} // namespace
