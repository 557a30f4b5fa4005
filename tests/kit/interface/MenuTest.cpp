// Menus: the item model, the menu bar's layout, and tracking with the mouse
// and the keys on the headless display, popup menus included.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "HeadlessDisplay.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "MenuModel.h"
#include "PopUpMenu.h"
#include "SeparatorItem.h"

namespace {

BMessage* Numbered(uint32 what, int32 number)
{
  auto* message = new BMessage(what);
  (void)message->AddInt32("Number", number);
  return message;
}

TEST(MenuModelTest, ItemsSubmenusAndRemoval)
{
  BMenu menu("Add");
  auto* a = new BMenuItem("A", new BMessage('ADD'));
  auto* b = new BMenuItem("B", nullptr);
  EXPECT_TRUE(menu.AddItem(a));
  EXPECT_TRUE(menu.AddItem(b, 0));
  EXPECT_FALSE(menu.AddItem(a));          // already in a menu
  EXPECT_FALSE(menu.AddItem(static_cast<BMenuItem*>(nullptr)));
  auto* sub = new BMenu("Processor usage");
  EXPECT_TRUE(menu.AddItem(sub));
  EXPECT_FALSE(menu.AddItem(sub));        // has an item already
  ASSERT_EQ(menu.CountItems(), 3);
  EXPECT_EQ(menu.ItemAt(0), b);
  EXPECT_EQ(menu.ItemAt(1), a);
  EXPECT_EQ(menu.ItemAt(3), nullptr);
  EXPECT_EQ(menu.ItemAt(-1), nullptr);
  EXPECT_STREQ(menu.Name(), "Add");
  BMenuItem* opener = menu.ItemAt(2);
  EXPECT_STREQ(opener->Label(), "Processor usage");
  EXPECT_EQ(opener->Submenu(), sub);
  EXPECT_EQ(sub->Superitem(), opener);
  EXPECT_EQ(sub->Supermenu(), &menu);
  EXPECT_EQ(menu.Superitem(), nullptr);
  EXPECT_EQ(a->Menu(), &menu);
  EXPECT_EQ(a->Command(), uint32{'ADD'});
  auto* deep = new BMenuItem("Deep", nullptr);
  sub->AddItem(deep);
  EXPECT_EQ(menu.FindItem("Deep"), deep);

  // Removing by index or by item gives the item back to the caller.
  EXPECT_EQ(menu.RemoveItem(5), nullptr);
  BMenuItem* first = menu.RemoveItem(0);
  EXPECT_EQ(first, b);
  EXPECT_EQ(b->Menu(), nullptr);
  delete first;
  EXPECT_TRUE(menu.RemoveItem(a));
  EXPECT_FALSE(menu.RemoveItem(a));
  delete a;
  // An item deleted while in a menu leaves it; its submenu goes with it.
  ASSERT_EQ(menu.CountItems(), 1);
  delete menu.ItemAt(0);
  EXPECT_EQ(menu.CountItems(), 0);

  // A separator stays disabled.
  BSeparatorItem separator;
  separator.SetEnabled(true);
  EXPECT_FALSE(separator.IsEnabled());
}

TEST(MenuModelTest, RadioModeMarksTheChoiceAndRenamesTheSuperitem)
{
  BMenu holder("holder");
  auto* popup = new BPopUpMenu("Size");
  auto* small = new BMenuItem("Small", nullptr);
  auto* large = new BMenuItem("Large", nullptr);
  popup->AddItem(small);
  popup->AddItem(large);
  holder.AddItem(popup);
  small->SetMarked(true);
  popup->SetLabelFromMarked(true);
  EXPECT_STREQ(popup->Superitem()->Label(), "Small");
  EXPECT_EQ(popup->FindMarked(), small);
  EXPECT_TRUE(popup->IsRadioMode());
}

// A view that counts its pulses.
class PulseCounter : public BView {
public:
  explicit PulseCounter(BRect frame) : BView(frame, "pulse", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED) {}
  void Pulse() override
  {
    ++pulses;
    SetHighColor(static_cast<uint8>(pulses * 40), 0, 0);
    FillRect(Bounds());
  }
  std::atomic<int32> pulses{0};
};

class MenuTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    window = new RecordingWindow(BRect(100, 100, 499, 299), "menus", trace);
    bar = new BMenuBar(window->Bounds(), "menuBar");
    auto* file = new BMenu("File");
    file->AddItem(new BMenuItem("About", new BMessage('BOUT')));
    file->AddItem(new BMenuItem("Quit", new BMessage('QUIT'), 'q', B_COMMAND_KEY));
    bar->AddItem(file);
    auto* edit = new BMenu("Edit");
    cut = new BMenuItem("Cut", new BMessage('CUT_'));
    cut->SetEnabled(false);
    edit->AddItem(cut);
    edit->AddSeparatorItem();
    more = new BMenu("More");
    more->AddItem(new BMenuItem("Shallow", new BMessage('SHAL')));
    more->AddItem(new BMenuItem("Deep", Numbered('DEEP', 7)));
    edit->AddItem(more);
    bar->AddItem(edit);
    auto* help = new BMenu("Help");
    help->AddItem(new BMenuItem("Help", new BMessage('HELP')));
    bar->AddItem(help);
    window->AddChild(bar);
    pulse = new PulseCounter(BRect(0, 100, 9, 109));
    window->AddChild(pulse);
    window->Show();
    id = ServerWindow("menus");
    ASSERT_NE(id, 0);
    titles = Locked(window, [&] { return MenuModel::Of(*bar, true); });
  }
  void TearDown() override
  {
    QuitWindow(window);
    WaitFor([] { return ShownPopups().empty(); });
  }

  BPoint TitleCentre(int32 index) const
  {
    const BRect r = titles->frames[static_cast<std::size_t>(index)];
    return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The centre of an item of the submenu of title, in its popup window.
  BPoint ItemCentre(const MenuModel& menu, int32 index) const
  {
    const BRect r = menu.frames[static_cast<std::size_t>(index)];
    return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  const MenuModel& MenuOf(int32 title) const { return *titles->entries[static_cast<std::size_t>(title)].submenu; }
  // Waits for exactly count popups; the newest, or 0.
  int32 Popups(std::size_t count)
  {
    std::vector<int32> shown;
    EXPECT_TRUE(WaitFor([&] { return (shown = ShownPopups()).size() == count; })) << shown.size();
    return shown.size() == count && count > 0 ? shown.back() : 0;
  }
  void Click(int32 window, BPoint where)
  {
    Headless().InjectMouseDown(window, where);
    Headless().InjectMouseUp(window, where);
  }
  // Messages the window got, other than Settle's.
  std::size_t Received()
  {
    std::size_t count = 0;
    for (const std::string& line : trace.Lines())
      count += line.rfind("got ", 0) == 0 && line != "got SETL";
    return count;
  }
  // Waits until the bar's window has handled the input injected so far and
  // what it posted to itself meanwhile.
  void Settle() { ASSERT_TRUE(Settled(window)); }

  HeadlessDisplay display;
  Trace trace;
  RecordingWindow* window = nullptr;
  BMenuBar* bar = nullptr;
  BMenuItem* cut = nullptr;
  BMenu* more = nullptr;
  PulseCounter* pulse = nullptr;
  int32 id = 0;
  std::unique_ptr<MenuModel> titles;
};

TEST_F(MenuTest, BarTakesTheFontsHeightAndTheWindowsWidth)
{
  font_height height;
  be_plain_font->GetHeight(&height);
  const BRect frame = Locked(window, [&] { return bar->Frame(); });
  EXPECT_EQ(frame.LeftTop(), BPoint(0, 0));
  EXPECT_EQ(frame.right, 399);
  EXPECT_GE(frame.Height() + 1, std::ceil(height.ascent + height.descent));
  EXPECT_LE(frame.Height() + 1, std::ceil(height.ascent + height.descent) + 10);
  // Titles in a row, in order.
  ASSERT_EQ(titles->frames.size(), 3u);
  EXPECT_LT(titles->frames[0].right, titles->frames[1].left);
  EXPECT_LT(titles->frames[1].right, titles->frames[2].left);
  Headless().InjectResize(id, 600, 200);
  EXPECT_TRUE(WaitFor([&] { return Locked(window, [&] { return bar->Frame().right; }) == 599; }));
  EXPECT_EQ(Locked(window, [&] { return bar->Frame().Height(); }), frame.Height());
}

TEST_F(MenuTest, ClickOpensTheMenuBelowItsTitleAndAChoicePostsTheMessage)
{
  Click(id, TitleCentre(0));
  const int32 menu = Popups(1);
  ASSERT_NE(menu, 0);
  // Just below the title, at screen coordinates.
  const BRect barFrame = Locked(window, [&] { return bar->Frame(); });
  const HeadlessWindowState state = Headless().StateOf(menu);
  EXPECT_EQ(state.frame.LeftTop(), BPoint(100 + titles->frames[0].left, 100 + barFrame.bottom + 1));
  // The window manager hears it is a menu dropped from a bar.
  EXPECT_EQ(state.kind, WindowSpec::Kind::DropdownMenu);
  EXPECT_EQ(Headless().StateOf(id).kind, WindowSpec::Kind::Normal);
  EXPECT_EQ(state.frame.Width(), MenuOf(0).bounds.Width());
  // The open title is highlighted in the bar.
  const BPoint title = TitleCentre(0);
  EXPECT_TRUE(WaitFor([&] {
    return Headless().FrameOf(id).At(static_cast<int32>(titles->frames[0].left + 2), static_cast<int32>(title.y)) ==
           0x7378b8;
  }));
  Click(menu, ItemCentre(MenuOf(0), 0));
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got BOUT"); }));
  Popups(0);
  EXPECT_TRUE(WaitFor([&] {
    return Headless().FrameOf(id).At(static_cast<int32>(titles->frames[0].left + 2), static_cast<int32>(title.y)) ==
           0xd8d8d8;
  }));
}

TEST_F(MenuTest, MovingAlongTheBarSwitchesMenus)
{
  Click(id, TitleCentre(0));
  const int32 file = Popups(1);
  Headless().InjectMouseMoved(id, TitleCentre(1));
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(file).shown; }));
  const int32 edit = Popups(1);
  EXPECT_NE(edit, file);
  EXPECT_EQ(Headless().StateOf(edit).frame.left, 100 + titles->frames[1].left);
  // A second click on the open title closes it.
  Click(id, TitleCentre(1));
  Popups(0);
  Settle();
  EXPECT_EQ(Received(), 0u);
}

TEST_F(MenuTest, SubmenuOpensBesideItsItemAndItsItemPostsItsFields)
{
  Click(id, TitleCentre(1));
  const int32 edit = Popups(1);
  ASSERT_NE(edit, 0);
  Headless().InjectMouseMoved(edit, ItemCentre(MenuOf(1), 2)); // "More", resting
  const int32 sub = Popups(2);
  ASSERT_NE(sub, 0);
  const BRect editFrame = Headless().StateOf(edit).frame;
  const BRect subFrame = Headless().StateOf(sub).frame;
  EXPECT_NEAR(subFrame.left, editFrame.right, 1);
  EXPECT_EQ(subFrame.top, editFrame.top + MenuOf(1).frames[2].top - MenuModel::Border);
  const MenuModel& moreModel = *MenuOf(1).entries[2].submenu;
  Headless().InjectMouseMoved(sub, ItemCentre(moreModel, 1));
  Click(sub, ItemCentre(moreModel, 1));
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got DEEP Number=7"); }));
  Popups(0);
}

TEST_F(MenuTest, DisabledItemsIgnoreClicksAndEscapeOrAClickOutsideCloses)
{
  Click(id, TitleCentre(1));
  const int32 edit = Popups(1);
  Click(edit, ItemCentre(MenuOf(1), 0)); // "Cut", disabled
  Click(edit, ItemCentre(MenuOf(1), 1)); // the separator
  Settle();
  EXPECT_EQ(ShownPopups().size(), 1u);
  Headless().InjectKeyDown(edit, "\x1b");
  Popups(0);

  // A click anywhere else closes the menus and chooses nothing.
  Click(id, TitleCentre(0));
  Popups(1);
  Click(id, BPoint(200, 150));
  Popups(0);
  Settle();
  EXPECT_EQ(Received(), 0u);
  // Enabled again, the item can be chosen.
  Locked(window, [&] { cut->SetEnabled(true); return 0; });
  Click(id, TitleCentre(1));
  Click(Popups(1), ItemCentre(MenuOf(1), 0));
  EXPECT_TRUE(WaitFor([&] { return trace.Has("got CUT_"); }));
}

TEST_F(MenuTest, ArrowKeysAndEnterWork)
{
  Click(id, TitleCentre(0));
  int32 menu = Popups(1);
  Headless().InjectKeyDown(menu, "\x1f"); // down: About
  Headless().InjectKeyDown(menu, "\x1f"); // down: Quit
  Headless().InjectKeyDown(menu, "\n");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got QUIT"); }));
  Popups(0);

  // Right goes to the next menu; down skips the disabled item and the
  // separator; right opens the submenu; enter chooses in it.
  Click(id, TitleCentre(0));
  menu = Popups(1);
  Headless().InjectKeyDown(menu, "\x1d");
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(menu).shown; }));
  menu = Popups(1);
  // Chosen with the keys, "More" keeps its submenu closed however long it
  // stays selected, well past the pointer's resting time: otherwise the
  // right arrow would go on to the next title.
  const BPoint moreItem = ItemCentre(MenuOf(1), 2);
  EXPECT_TRUE(WaitFor([&] {
    const HeadlessFrame frame = Headless().FrameOf(menu);
    return frame.width > 0 && frame.At(static_cast<int32>(MenuOf(1).frames[2].left + 2),
                                       static_cast<int32>(moreItem.y)) == 0x7378b8;
  }));
  EXPECT_FALSE(WaitFor([] { return ShownPopups().size() > 1; }, 500000));
  Headless().InjectKeyDown(menu, "\x1f");
  Headless().InjectKeyDown(menu, "\x1d");
  menu = Popups(2);
  Headless().InjectKeyDown(menu, "\x1f"); // Deep
  Headless().InjectKeyDown(menu, "\n");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got DEEP Number=7"); }));
}

// F10, as its key message comes (the function-key byte and the key's
// usage), opens the first menu for the keys; another function key or F10
// with a modifier opens nothing.
TEST_F(MenuTest, F10OpensTheFirstMenuForTheKeys)
{
  constexpr int32 f9 = 0x42, f10 = 0x43;
  Headless().InjectKeyDown(id, "\x10", f9);
  Headless().InjectKeyDown(id, "\x10", f10, B_SHIFT_KEY);
  Settle();
  EXPECT_TRUE(ShownPopups().empty());

  Headless().InjectKeyDown(id, "\x10", f10);
  int32 menu = Popups(1);
  ASSERT_NE(menu, 0);
  EXPECT_EQ(Headless().StateOf(menu).frame.left, 100 + titles->frames[0].left);
  Headless().InjectKeyUp(id, "\x10", f10);
  Headless().InjectKeyDown(menu, "\x1f"); // About
  Headless().InjectKeyDown(menu, "\x1f"); // Quit
  Headless().InjectKeyDown(menu, "\n");
  ASSERT_TRUE(WaitFor([&] { return trace.Has("got QUIT"); }));
  Popups(0);

  // The arrows go along the bar as they do from a click; Escape closes.
  Headless().InjectKeyDown(id, "\x10", f10);
  menu = Popups(1);
  Headless().InjectKeyDown(menu, "\x1d");
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(menu).shown; }));
  menu = Popups(1);
  EXPECT_EQ(Headless().StateOf(menu).frame.left, 100 + titles->frames[1].left);
  Headless().InjectKeyDown(menu, "\x1b");
  Popups(0);
  Settle();
  EXPECT_EQ(Received(), 1u);
}

TEST_F(MenuTest, PressDragAndReleaseChoosesAndItemTargetsAreHonoured)
{
  Trace otherTrace;
  auto* other = new RecordingWindow(BRect(600, 100, 699, 199), "other", otherTrace);
  other->Show();
  Locked(window, [&] {
    bar->FindItem("Help")->Submenu()->ItemAt(0)->SetTarget(other);
    return 0;
  });
  Headless().InjectMouseDown(id, TitleCentre(2));
  const int32 menu = Popups(1);
  // The press goes on in the bar's window: its coordinates reach past it.
  const BRect menuFrame = Headless().StateOf(menu).frame;
  const BPoint item = ItemCentre(MenuOf(2), 0) + menuFrame.LeftTop() - BPoint(100, 100);
  Headless().InjectMouseMoved(id, item);
  Headless().InjectMouseUp(id, item);
  ASSERT_TRUE(WaitFor([&] { return otherTrace.Has("got HELP"); }));
  EXPECT_FALSE(trace.Has("got HELP"));
  Popups(0);
  QuitWindow(other);
}

TEST_F(MenuTest, TheWindowGoesOnPulsingWhileAMenuIsOpen)
{
  Locked(window, [&] { window->SetPulseRate(10000); return 0; });
  Click(id, TitleCentre(1));
  const int32 edit = Popups(1);
  Headless().InjectMouseMoved(edit, ItemCentre(MenuOf(1), 2));
  Popups(2);
  const int32 before = pulse->pulses;
  const int32 presents = Headless().PresentCount(id);
  EXPECT_TRUE(WaitFor([&] { return pulse->pulses > before + 5; }));
  EXPECT_TRUE(Headless().WaitForPresentCount(id, presents + 5, 2000000));
  EXPECT_EQ(ShownPopups().size(), 2u);
  Headless().InjectKeyDown(edit, "\x1b");
  Popups(0);
}

// Runs Go in the window's thread when asked, and writes what it returned.
class PopUpTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    window = new RecordingWindow(BRect(100, 100, 299, 199), "popup owner", trace);
    popup = new BPopUpMenu("URLView Popup", false, false);
    popup->AddItem(new BMenuItem("Open this link", new BMessage('OPEN')));
    popup->AddItem(new BMenuItem("Copy this link to the clipboard", new BMessage('COPY')));
    window->onMessage = [this](BMessage* message) {
      if (message->what != 'GOGO')
        return;
      BMenuItem* chosen = popup->Go(BPoint(150, 160), deliver, true);
      trace.Add(std::string("chose ") + (chosen != nullptr ? chosen->Label() : "none"));
    };
    window->Show();
    id = ServerWindow("popup owner");
    model = MenuModel::Of(*popup, false);
    // A popup's items send their messages only to a target of their own.
    popup->ItemAt(0)->SetTarget(window);
  }
  void TearDown() override
  {
    QuitWindow(window);
    delete popup;
  }
  BPoint ItemCentre(int32 index) const
  {
    const BRect r = model->frames[static_cast<std::size_t>(index)];
    return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  HeadlessDisplay display;
  Trace trace;
  RecordingWindow* window = nullptr;
  BPopUpMenu* popup = nullptr;
  std::unique_ptr<MenuModel> model;
  bool deliver = false;
  int32 id = 0;
};

TEST_F(PopUpTest, SynchronousGoReturnsTheChoiceOrNone)
{
  struct Case {
    const char* name;
    int32 item;    // clicked, or -1 for Escape
    bool deliver;
    const char* result;
    const char* message; // reaching the window, or null
  };
  const Case cases[] = {
      {"choice", 1, false, "chose Copy this link to the clipboard", nullptr},
      {"none", -1, false, "chose none", nullptr},
      {"delivered", 0, true, "chose Open this link", "got OPEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deliver = c.deliver;
    ASSERT_EQ(window->PostMessage('GOGO'), B_OK);
    std::vector<int32> shown;
    ASSERT_TRUE(WaitFor([&] { return (shown = ShownPopups()).size() == 1; }));
    // At the point given, on the screen.
    EXPECT_EQ(Headless().StateOf(shown[0]).frame.LeftTop(), BPoint(150, 160));
    EXPECT_EQ(Headless().StateOf(shown[0]).kind, WindowSpec::Kind::PopupMenu);
    // The owner's thread waits in Go: the window handles nothing meanwhile.
    const int32 waits = trace.Count("got WAIT");
    ASSERT_EQ(window->PostMessage('WAIT'), B_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(trace.Count("got WAIT"), waits);
    if (c.item >= 0) {
      Headless().InjectMouseDown(shown[0], ItemCentre(c.item));
      Headless().InjectMouseUp(shown[0], ItemCentre(c.item));
    } else {
      Headless().InjectKeyDown(shown[0], "\x1b");
    }
    ASSERT_TRUE(WaitFor([&] { return trace.Has(c.result); }));
    ASSERT_TRUE(WaitFor([&] { return trace.Count("got WAIT") > waits; }));
    if (c.message != nullptr) {
      EXPECT_TRUE(WaitFor([&] { return trace.Has(c.message); }));
    }
    EXPECT_TRUE(WaitFor([] { return ShownPopups().empty(); }));
  }
  EXPECT_FALSE(trace.Has("got COPY"));
}

TEST_F(PopUpTest, AsynchronousGoReturnsAtOnceAndDeliversLater)
{
  Locked(window, [&] {
    popup->ItemAt(1)->SetTarget(window);
    return 0;
  });
  EXPECT_EQ(popup->Go(BPoint(150, 160), true, true, true), nullptr);
  std::vector<int32> shown;
  ASSERT_TRUE(WaitFor([&] { return (shown = ShownPopups()).size() == 1; }));
  // The copy is shown: the menu itself may go.
  delete popup;
  popup = nullptr;
  Headless().InjectMouseDown(shown[0], ItemCentre(1));
  Headless().InjectMouseUp(shown[0], ItemCentre(1));
  EXPECT_TRUE(WaitFor([&] { return trace.Has("got COPY"); }));
  EXPECT_TRUE(WaitFor([] { return ShownPopups().empty(); }));
}

} // namespace
