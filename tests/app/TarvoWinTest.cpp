// The main window against the add-on folder beside this test: the registry
// its scan builds, the menus, the chart commands with their trace, the
// layout of the charts, resizing, help and quitting, the session it comes
// back from and saves. Folders of other content are tried by a copy of this
// program in a folder of its own.

#include <TarvoWin.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Application.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <SeparatorItem.h>
#include <Messenger.h>
#include <StringView.h>

#include "AddOnTesting.h"
#include "ChartView.h"
#include "HeadlessDisplay.h"
#include "TempFolder.h"
#include "Session.h"
#include "SessionFile.h"
#include "StatusBar.h"
#include "TarvoApp.h"
#include "VantlerSettings.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace fs = std::filesystem;

namespace {

// The application signature for the fixture and for those tests that make a BApplication
// themselves. The test that creates a TarvoApp passes none.
constexpr const char* kSignature = "application/x.vnd.tolvane.vantler";

// What the scan of this test's add-on folder writes: the files in name
// order are FactoryIsData, Folder, NoFactory, NullFactory, ReadMe.txt,
// Tangle, ThreeInfos, TwoCategories and ZeroInfos.
const std::vector<std::string> scanTrace = {
  "TarvoWin::TarvoWin()",
  "Addon Tangle has 1 sub units ",
  "Addon ThreeInfos has 3 sub units ",
  "Addon TwoCategories has 3 sub units ",
  "Addon ZeroInfos has 0 sub units ",
};

// One expected registry row. Its position in a vector of rows is the number that 'ADD' and 'REM'
// messages carry, while infoIndex counts within one add-on: Aleph is rows[5], so it is command
// number 5, but info 1 of TwoCategories.
struct Row {
  const char* addon;
  const char* name;
  const char* category;
  int32 infoIndex;
};

// The rows of each fixture add-on, loaded under the name addon.
std::vector<Row> TangleRows(const char* addon = "Tangle")
{
  return {{addon, "Greek", "Fixture", 0}};
}

std::vector<Row> ThreeInfosRows(const char* addon = "ThreeInfos")
{
  return {{addon, "First", "Fixture", 0}, {addon, "Second", "Fixture", 1},
          {addon, "Third", "Fixture", 2}};
}

std::vector<Row> TwoCategoriesRows(const char* addon = "TwoCategories")
{
  return {{addon, "Alpha", "Greek", 0}, {addon, "Aleph", "Hebrew", 1},
          {addon, "Beta", "Greek", 2}};
}

// The rows of these add-ons, in turn.
std::vector<Row> Joined(std::initializer_list<std::vector<Row>> addons)
{
  std::vector<Row> joined;
  for (const std::vector<Row>& addon : addons)
    joined.insert(joined.end(), addon.begin(), addon.end());
  return joined;
}

// The registry that scan gives.
const std::vector<Row> rows = Joined({TangleRows(), ThreeInfosRows(), TwoCategoriesRows()});

// Categories come in the order in which the registry first names them, and items in row order
// within each. So Beta (row 6) stands beside Alpha (row 4), ahead of Aleph (row 5). Greek is both
// an item in Fixture and a category of its own, so a category lookup that matched item labels
// would show up here.
const char initialAdd[] = "Fixture {Greek ADD 0, First ADD 1, Second ADD 2, Third ADD 3}, "
                          "Greek {Alpha ADD 4, Beta ADD 6}, Hebrew {Aleph ADD 5}";

// A final newline yields no extra element, but blank lines inside the text are kept as empty
// strings: "a\n\nb\n" gives three lines.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// The lines the window writes, without those of the charts it makes.
std::vector<std::string> WindowLines(const std::string& text)
{
  std::vector<std::string> lines;
  for (const std::string& line : Lines(text)) {
    // Chart lines are told apart by prefix alone, so a trace line with another prefix added to the
    // chart or its array would turn up in the window's expected lines.
    const bool chart = line.starts_with("ChartView::") || line.starts_with("CircArray::") ||
                       line.starts_with("Destructing CircArray") || line.starts_with("infoIndex = ");
    if (!chart)
      lines.push_back(line);
  }
  return lines;
}

// The diagnostic dump of these add-ons' rows in turn, all of them not on show.
std::string Dump(std::initializer_list<std::vector<Row>> addons)
{
  std::string dump;
  for (const Row& row : Joined(addons)) {
    dump += std::string(row.addon) + " : " + std::to_string(row.infoIndex) + "\n";
    dump += std::string("\tname     = ") + row.name + "\n";
    dump += std::string("\tcategory = ") + row.category + "\n";
    dump += "\tactive   = 0\n\tlocation = -1\n\n";
  }
  return dump;
}

// A menu's items, with their submenus, messages and state, in one line.
std::string Describe(const BMenu* menu)
{
  // Each item is written as label, submenu in braces, message code, "Number" field and state, so a
  // whole menu tree can be compared as one string. The recursion gives nested menus the same form:
  // a Fixture submenu with one item reads "Fixture {First REM 1}".
  std::string text;
  for (int32 i = 0; i < menu->CountItems(); ++i) {
    const BMenuItem* item = menu->ItemAt(i);
    if (i > 0)
      text += ", ";
    // Separators are handled first and skip the rest, so they are written as "---" without label,
    // message or state.
    if (dynamic_cast<const BSeparatorItem*>(item) != nullptr) {
      text += "---";
      continue;
    }
    text += item->Label();
    if (item->Submenu() != nullptr)
      text += " {" + Describe(item->Submenu()) + "}";
    // A message without a "Number" field, such as that of "About", adds only its code, giving
    // "About BOUT".
    if (const BMessage* message = item->Message(); message != nullptr) {
      text += " " + Code(message->what);
      int32 number = 0;
      if (message->FindInt32("Number", &number) == B_OK)
        text += " " + std::to_string(number);
    }
    if (item->Shortcut() != 0)
      text += " (shortcut)";
    if (!item->IsEnabled())
      text += " (disabled)";
  }
  return text;
}

BMenuBar* MenuBarOf(const BWindow* window)
{
  // The cast is unchecked and relies on the view of this name being the menu bar. If no such view
  // exists the result is null, which the test of the built window asserts against before it uses
  // the bar.
  return static_cast<BMenuBar*>(window->FindView("menuBar"));
}

const BMenu* TopMenu(const BWindow* window, const char* title)
{
  // Gives null when no top-level item has the title. Describe dereferences what it gets, so
  // callers pass only titles that the window is known to have.
  const BMenuBar* bar = MenuBarOf(window);
  for (int32 i = 0; i < bar->CountItems(); ++i)
    if (std::strcmp(bar->ItemAt(i)->Label(), title) == 0)
      return bar->ItemAt(i)->Submenu();
  return nullptr;
}

// Every menu below menu is laid out in a column.
bool AllInColumns(const BMenu* menu)
{
  // Only the menus below the given one are checked, not that one itself. This lets the menu bar be
  // passed in, although its own layout is a row.
  for (int32 i = 0; i < menu->CountItems(); ++i) {
    const BMenu* submenu = menu->ItemAt(i)->Submenu();
    if (submenu != nullptr && (submenu->Layout() != B_ITEMS_IN_COLUMN || !AllInColumns(submenu)))
      return false;
  }
  return true;
}

std::string DescribeMenus(const BWindow* window)
{
  // Each menu is described on a line of its own, without a newline at the end; an empty menu
  // leaves just "Add: " or "Remove: ". Once the window has been shown, call this under its lock,
  // since commands change the menus in the window's thread.
  return "Add: " + Describe(TopMenu(window, "Add")) + "\nRemove: " +
         Describe(TopMenu(window, "Remove"));
}

// Spells out a rectangle for failure messages.
std::string Describe(BRect r)
{
  std::ostringstream text;
  text << "BRect(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
  return text.str();
}

// Builds the kind of message that the items of "Add" and "Remove" carry, with the registry row in
// "Number". The row is not checked, so tests can also send numbers outside the registry.
BMessage Numbered(uint32 what, int32 number)
{
  BMessage message(what);
  (void)message.AddInt32("Number", number);
  return message;
}

// Waits until the window has handled everything posted to it before.
void Sync(BWindow* window)
{
  // A looper handles its messages in order, so once this one is answered the earlier ones are
  // done. Any reply will do, as its content is not read. The caller must not hold the window's
  // lock, because the window needs it to handle the message and both would wait forever. A failed
  // assertion leaves only this helper, not the calling test.
  BMessage reply;
  ASSERT_EQ(BMessenger(window).SendMessage('SYNC', &reply), B_OK);
}

// Gives each test a window freshly built from the add-on folder, not yet shown, with the trace of
// its scan kept in scanOutput. Until Show is called, the window's thread does not run, so a test
// may read the window directly. After that, access goes through Locked, and commands go through
// Command.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Google Test allows one capture of standard output at a time. The capture opened here is
    // closed before the test body starts, which leaves the body free to open its own.
    CaptureStdout();
    window = new TarvoWin;
    scanOutput = GetCapturedStdout();
  }
  void TearDown() override
  {
    // A test whose window has already closed itself sets the pointer to null, so that it is not
    // quit a second time.
    if (window == nullptr)
      return;
    // Keeps the trace of the closing window out of the test program's own output.
    CaptureStdout();
    QuitWindow(window);
    GetCapturedStdout();
  }

  void Show()
  {
    // Starts the window's thread, without which posted messages would not be handled. The window's
    // id on the display is kept for injecting input. A failed assertion returns from this helper
    // only, so the test would go on with id 0.
    window->Show();
    serverWindow = ServerWindow("Vantler");
    ASSERT_NE(serverWindow, 0);
  }
  // Posts message and returns what the window wrote while handling it.
  std::string Command(const BMessage& message)
  {
    // The capture opens before the message is posted and closes after Sync, so it covers the whole
    // handling of the message. As captures cannot nest, a test must not call this while it has one
    // open.
    CaptureStdout();
    EXPECT_EQ(window->PostMessage(&message), B_OK);
    Sync(window);
    return GetCapturedStdout();
  }
  std::string Command(uint32 what, int32 number) { return Command(Numbered(what, number)); }
  template <typename F>
  auto Locked(F f)
  {
    // The qualified name is needed: a plain Locked would find this member again instead of the
    // free function.
    return ::Locked(window, f);
  }
  // The frame of the chart of row n.
  BRect ChartFrame(int32 n)
  {
    // The row number is used as an index without a check. A row without a chart gives a rectangle
    // of -1s, which equals no expected frame, so the comparison fails instead of a null pointer
    // being followed.
    return Locked([&] {
      const ChartView* chart = window->Entries()[n].chart;
      return chart != nullptr ? chart->Frame() : BRect(-1, -1, -1, -1);
    });
  }
  // The layout tests measure the upper and lower edges of the chart area from the real views, so
  // their expected frames hold whatever heights the two bars have.
  float MenuBarBottom() { return Locked([&] { return MenuBarOf(window)->Frame().bottom; }); }
  float StatusBarTop() { return Locked([&] { return window->FindView("statusBar")->Frame().top; }); }

  // Members are built in this order and destroyed in reverse, so the display exists before the
  // application and outlives it. The window is made later, in SetUp, and is gone by the end of
  // TearDown, while both are still there.
  HeadlessDisplay display;
  BApplication app{kSignature};
  TarvoWin* window = nullptr;
  std::string scanOutput;
  int32 serverWindow = 0;
};

TEST_F(MainWindowTest, ScanListsTheAddOnsInNameOrderAndSkipsWhatIsNoAddOn)
{
  EXPECT_EQ(Lines(scanOutput), scanTrace);

  const std::vector<MonitorEntry>& entries = window->Entries();
  ASSERT_EQ(entries.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_STREQ(entries[i].addonName, rows[i].addon);
    EXPECT_EQ(entries[i].addonPath, AddOnPath(rows[i].addon));
    EXPECT_STREQ(entries[i].name, rows[i].name);
    EXPECT_STREQ(entries[i].category, rows[i].category);
    EXPECT_EQ(entries[i].infoIndex, rows[i].infoIndex);
    EXPECT_FALSE(entries[i].active);
    EXPECT_EQ(entries[i].location, -1);
    EXPECT_EQ(entries[i].chart, nullptr);
  }
  // The rows of one add-on share one name buffer; add-ons have their own.
  EXPECT_EQ(entries[1].addonName, entries[2].addonName);
  EXPECT_EQ(entries[1].addonName, entries[3].addonName);
  EXPECT_EQ(entries[4].addonName, entries[6].addonName);
  EXPECT_NE(entries[0].addonName, entries[1].addonName);
  EXPECT_NE(entries[3].addonName, entries[4].addonName);
  EXPECT_TRUE(window->ChartOrder().empty());

  // Every image is unloaded, and the texts stay readable.
  for (const char* leaf : {"Tangle", "ThreeInfos", "TwoCategories", "ZeroInfos", "NullFactory",
                           "NoFactory", "FactoryIsData"})
    EXPECT_FALSE(IsMapped(AddOnPath(leaf))) << leaf;

  CaptureStdout();
  window->PrintEntries();
  EXPECT_EQ(GetCapturedStdout(), Dump({rows}));
}

TEST_F(MainWindowTest, WindowMenuBarAndStatusBarAsBuilt)
{
  // The frame runs from 100 to 800 and from 100 to 400, so the window's own coordinates go from 0
  // to 700 and from 0 to 300. The frames of the views below are given in these.
  EXPECT_EQ(window->Frame(), BRect(100, 100, 800, 400));
  EXPECT_STREQ(window->Title(), "Vantler");
  EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
  EXPECT_EQ(window->Flags(), 0u);

  const BMenuBar* bar = MenuBarOf(window);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Layout(), B_ITEMS_IN_ROW);
  EXPECT_EQ(bar->ResizingMode(), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
  EXPECT_EQ(Describe(bar),
            "File {About BOUT, Quit QUIT}, "
            "Add {" + std::string(initialAdd) + "}, "
            "Remove {}, "
            "Preferences {No items to change (disabled), ---, General preferences (disabled)}, "
            "Help! {How does it work? HELP}");
  EXPECT_TRUE(AllInColumns(bar));

  auto* status = static_cast<StatusBar*>(window->FindView("statusBar"));
  ASSERT_NE(status, nullptr);
  font_height height;
  be_plain_font->GetHeight(&height);
  // The height follows the plain font: one line of text plus 4, which leaves 2 above and 2 below
  // the text view.
  const float barHeight = height.ascent + height.descent + 4;
  // The bar reaches one unit past the window's bounds of 0 to 700 and 0 to 300 on the left, right
  // and bottom.
  EXPECT_EQ(status->Frame(), BRect(-1, 301 - barHeight, 701, 301)) << Describe(status->Frame());
  EXPECT_EQ(status->ResizingMode(), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
  EXPECT_EQ(status->Border(), B_FANCY_BORDER);
  EXPECT_EQ(std::string(status->Text()),
            std::string("Welcome to Vantler, send suggestions/comments to ") + ContactEmail);
  auto* text = static_cast<BStringView*>(status->FindView("stringView"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Parent(), status);
  // In the bar's own coordinates the text is inset by 2 on each side. The bar spans 702 units,
  // from -1 to 701, so the right edge is 702 - 2 = 700.
  EXPECT_EQ(text->Frame(), BRect(2, 2, 700, barHeight - 2)) << Describe(text->Frame());
  EXPECT_EQ(text->ResizingMode(), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
  EXPECT_STREQ(text->Text(), status->Text());
  // Setting the bar's text must reach the string view inside it, as that is a separate view with a
  // text of its own.
  status->SetText("Changed");
  EXPECT_STREQ(text->Text(), "Changed");
}

// Of the status bar's border only the top shows: beside its text the
// window's outer columns and its bottom row are the panel's colour.
TEST_F(MainWindowTest, StatusBarShowsOnlyTheTopOfItsBorder)
{
  Show();
  ASSERT_TRUE(Settled(window));
  const HeadlessFrame frame = Headless().FrameOf(serverWindow);
  const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
  const uint32 grey = (uint32{panel.red} << 16) | (uint32{panel.green} << 8) | panel.blue;
  const auto top = static_cast<int32>(StatusBarTop());
  EXPECT_NE(frame.At(350, top), grey);
  for (int32 y = top + 2; y <= 300; ++y) {
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_EQ(frame.At(0, y), grey);
    EXPECT_EQ(frame.At(700, y), grey);
  }
  for (int32 x = 0; x <= 700; x += 50)
    EXPECT_EQ(frame.At(x, 300), grey) << "column " << x;
}

TEST_F(MainWindowTest, AddingAChartLoadsItsAddOnAgainAndMovesItsRowToRemove)
{
  Show();
  // Row 1 is First, info 0 of ThreeInfos, which is why the trace names request 1 but then writes
  // "First[0]".
  const std::string output = Command('ADD', 1);
  EXPECT_EQ(WindowLines(output), (std::vector<std::string>{
    "  Add requested for 1",
    "  Adding First[0] ... ",
    "TarvoWin::RedoChartViews()",
  }));
  // The chart was made for the row's info and attached once it was placed.
  const std::vector<std::string> lines = Lines(output);
  // WindowLines drops this line as one of the chart's, so it is looked for in the full output.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "infoIndex = 0"), lines.end()) << output;

  // A failed assertion in here leaves the lambda only, and the checks after it still run.
  // ChartFrame copes with that, since it tests for a null chart itself.
  Locked([&] {
    EXPECT_EQ(window->ChartOrder(), std::vector<int32>{1});
    const MonitorEntry& entry = window->Entries()[1];
    EXPECT_TRUE(entry.active);
    ASSERT_NE(entry.chart, nullptr);
    // The chart is expected as the last child, so it was added behind the menu bar and the status
    // bar.
    EXPECT_EQ(window->ChildAt(window->CountChildren() - 1), entry.chart);
    EXPECT_STREQ(entry.chart->Name(), "chartView");
    EXPECT_EQ(DescribeMenus(window),
              "Add: Fixture {Greek ADD 0, Second ADD 2, Third ADD 3}, "
              "Greek {Alpha ADD 4, Beta ADD 6}, Hebrew {Aleph ADD 5}\n"
              "Remove: Fixture {First REM 1}");
    EXPECT_TRUE(AllInColumns(TopMenu(window, "Add")));
    EXPECT_TRUE(AllInColumns(TopMenu(window, "Remove")));
  });
  // One chart spans the window, from the menu bar to the status bar.
  EXPECT_EQ(ChartFrame(1), BRect(0, MenuBarBottom(), 700, StatusBarTop()));
  // The image loaded for the chart stays.
  EXPECT_TRUE(IsMapped(AddOnPath("ThreeInfos")));
}

TEST_F(MainWindowTest, ThreeChartsShareTheWidthAndTheMiddleOneIsRemoved)
{
  Show();
  for (int32 n : {1, 2, 3})
    Command('ADD', n);
  const float top = MenuBarBottom(), bottom = StatusBarTop();
  // The width of 700 is cut into three equal parts without rounding to whole units, at about 233.3
  // and 466.7. Neighbouring charts share an edge, so the right side of one is the left side of the
  // next.
  EXPECT_EQ(ChartFrame(1), BRect(0, top, 700.0f / 3, bottom));
  EXPECT_EQ(ChartFrame(2), BRect(700.0f / 3, top, 1400.0f / 3, bottom));
  EXPECT_EQ(ChartFrame(3), BRect(1400.0f / 3, top, 700, bottom));
  Locked([&] {
    EXPECT_EQ(window->ChartOrder(), (std::vector<int32>{1, 2, 3}));
    // The category went from "Add", which now starts with the next one.
    EXPECT_EQ(DescribeMenus(window),
              "Add: Fixture {Greek ADD 0}, Greek {Alpha ADD 4, Beta ADD 6}, Hebrew {Aleph ADD 5}\n"
              "Remove: Fixture {First REM 1, Second REM 2, Third REM 3}");
  });

  const std::string output = Command('REM', 2);
  // Row 2 is the second of three charts, hence an advance by 1. Here end() is the number of charts
  // before the removal, and the last p is the row being taken out. The same lines read 2 and 4
  // when row 4 is removed from the order {4, 0}.
  EXPECT_EQ(WindowLines(output), (std::vector<std::string>{
    "  Removing 2 : Second[1] ... ",
    "Result of RemoveChild:1",
    "Still alive",
    "Advancing pointer by 1, p = 1",
    "end() = 3",
    "Still alive",
    "p = 2",
    "Still alive",
    "TarvoWin::RedoChartViews()",
  }));
  const std::vector<std::string> lines = Lines(output);
  // The chart must be destroyed, not merely detached. The destructor's line is searched for in the
  // full output because WindowLines leaves it out.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ChartView::~ChartView()"), lines.end()) << output;

  // The two remaining charts close the gap, each taking 700 / 2 = 350.
  EXPECT_EQ(ChartFrame(1), BRect(0, top, 350, bottom));
  EXPECT_EQ(ChartFrame(3), BRect(350, top, 700, bottom));
  Locked([&] {
    EXPECT_EQ(window->ChartOrder(), (std::vector<int32>{1, 3}));
    EXPECT_FALSE(window->Entries()[2].active);
    EXPECT_EQ(window->Entries()[2].chart, nullptr);
    int32 charts = 0;
    // The menu bar and the status bar are children of the window too, so only views with the
    // charts' name are counted.
    for (int32 i = 0; i < window->CountChildren(); ++i)
      charts += std::strcmp(window->ChildAt(i)->Name(), "chartView") == 0 ? 1 : 0;
    EXPECT_EQ(charts, 2);
    EXPECT_EQ(DescribeMenus(window),
              "Add: Fixture {Greek ADD 0, Second ADD 2}, Greek {Alpha ADD 4, Beta ADD 6}, "
              "Hebrew {Aleph ADD 5}\n"
              "Remove: Fixture {First REM 1, Third REM 3}");
  });
}

TEST_F(MainWindowTest, RemovingTheFirstChartPassesNothingAndReAddingGoesToTheRightEnd)
{
  Show();
  // Row 4 is added before row 0 so that the order of the charts differs from that of the registry.
  // Alpha, the higher row, is then the leftmost chart and the first in the list.
  for (int32 n : {4, 0})
    Command('ADD', n);
  EXPECT_EQ(WindowLines(Command('REM', 4)), (std::vector<std::string>{
    "  Removing 4 : Alpha[0] ... ",
    "Result of RemoveChild:1",
    "Still alive",
    "end() = 2",
    "Still alive",
    "p = 4",
    "Still alive",
    "TarvoWin::RedoChartViews()",
  }));
  // Alpha returns to its place by row number, ahead of Beta, and not to the end of its category.
  // Greek, whose chart is still on show, is under "Remove".
  EXPECT_EQ(Locked([&] { return DescribeMenus(window); }),
            "Add: Fixture {First ADD 1, Second ADD 2, Third ADD 3}, Greek {Alpha ADD 4, Beta ADD 6}, "
            "Hebrew {Aleph ADD 5}\n"
            "Remove: Fixture {Greek REM 0}");

  // Back under "Add" and chosen again: a new chart, at the right end.
  const std::string output = Command('ADD', 4);
  EXPECT_EQ(WindowLines(output), (std::vector<std::string>{
    "  Add requested for 4",
    "  Adding Alpha[0] ... ",
    "TarvoWin::RedoChartViews()",
  }));
  const std::vector<std::string> lines = Lines(output);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ChartView::ChartView()"), lines.end()) << output;
  EXPECT_EQ(Locked([&] { return window->ChartOrder(); }), (std::vector<int32>{0, 4}));
  const float top = MenuBarBottom(), bottom = StatusBarTop();
  EXPECT_EQ(ChartFrame(0), BRect(0, top, 350, bottom));
  EXPECT_EQ(ChartFrame(4), BRect(350, top, 700, bottom));
}

TEST_F(MainWindowTest, CommandsThatNameNoRowToChangeAreDropped)
{
  Show();
  Command('ADD', 1);
  const std::string menus = Locked([&] { return DescribeMenus(window); });
  // One message that must change nothing, with the exact text the window writes while dropping it.
  struct Case {
    const char* name;
    BMessage message;
    std::string output;
  };
  // The registry has rows 0 to 6, so 7 and -1 are the nearest numbers outside it. An add writes
  // its request line before the row is judged and so leaves a trace even when dropped, while a
  // remove with a bad row writes nothing.
  const Case cases[] = {
    {"add without a number", BMessage('ADD'), "OOPS\n"},
    {"remove without a number", BMessage('REM'), "OOPS\n"},
    {"add past the registry", Numbered('ADD', 7), "  Add requested for 7\n"},
    {"add below the registry", Numbered('ADD', -1), "  Add requested for -1\n"},
    {"add of a row on show", Numbered('ADD', 1), "  Add requested for 1\n"},
    {"remove past the registry", Numbered('REM', 7), ""},
    {"remove below the registry", Numbered('REM', -1), ""},
    {"remove of a row not on show", Numbered('REM', 2), ""},
    {"another code", BMessage('WHAT'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Command(c.message), c.output);
    // The state is compared with the one from before the first case. A message that did change
    // something would therefore make its own case fail, and possibly the later ones.
    Locked([&] {
      EXPECT_EQ(window->ChartOrder(), std::vector<int32>{1});
      EXPECT_EQ(DescribeMenus(window), menus);
    });
  }
}

TEST_F(MainWindowTest, ResizingLaysTheChartsOutAgain)
{
  Show();
  // Without a chart: the two trace lines and nothing else.
  CaptureStdout();
  // Sizes count units while bounds hold the last coordinate, so a width of 801 gives a right edge
  // of 800.
  Headless().InjectResize(serverWindow, 801, 351);
  // The new size reaches the window in its own thread, so the test polls for it before it reads
  // the trace.
  ASSERT_TRUE(WaitFor([&] { return Locked([&] { return window->Bounds().right == 800; }); }));
  EXPECT_EQ(GetCapturedStdout(), "TarvoWin::FrameResized()\nTarvoWin::RedoChartViews()\n");

  // Rows 1 and 5 come from different add-ons, so the layout is tried with charts that share
  // neither image nor category.
  for (int32 n : {1, 5})
    Command('ADD', n);
  // Opened only after the commands, since each of those makes a capture of its own.
  CaptureStdout();
  Headless().InjectResize(serverWindow, 1001, 401);
  ASSERT_TRUE(WaitFor([&] { return Locked([&] { return window->Bounds().right == 1000; }); }));
  const std::vector<std::string> lines = WindowLines(GetCapturedStdout());
  EXPECT_EQ(lines, (std::vector<std::string>{"TarvoWin::FrameResized()", "TarvoWin::RedoChartViews()"}));

  // The status bar keeps its height on the bottom edge, across the width.
  font_height height;
  be_plain_font->GetHeight(&height);
  const float barHeight = height.ascent + height.descent + 4;
  EXPECT_EQ(Locked([&] { return window->FindView("statusBar")->Frame(); }),
            BRect(-1, 401 - barHeight, 1001, 401));
  const float top = MenuBarBottom(), bottom = StatusBarTop();
  // Two charts on the new width of 1000 take 500 each.
  EXPECT_EQ(ChartFrame(1), BRect(0, top, 500, bottom));
  EXPECT_EQ(ChartFrame(5), BRect(500, top, 1000, bottom));
}

// Four charts of fixed readings, small so that they fill within a second
// or two and then stand still, at a scale of 1 and then on desktops of
// twice and one and a half: the window keeps its logical geometry, its
// frame has the device pixels, and in the charts' areas every device pixel
// is the 1x frame's pixel under its centre (at twice, each pixel a 2 by 2
// block), never a blend.
TEST_F(MainWindowTest, ChartsAreTheOneTimesChartAtEveryScale)
{
  struct ResetScale {
    ~ResetScale() { Headless().SetScale(1); }
  } reset;
  Show();
  Headless().InjectResize(serverWindow, 161, 121);
  ASSERT_TRUE(WaitFor([&] { return Locked([&] { return window->Bounds().right == 160; }); }));
  for (int32 n : {1, 2, 3, 4})
    Command('ADD', n);
  // The chart areas, in the window, without the column the next chart covers.
  std::vector<BRect> areas;
  Locked([&] {
    for (int32 n : {1, 2, 3, 4}) {
      const BView* floor = window->Entries()[n].chart->FindView("bmpFloor");
      const BPoint corner = window->Frame().LeftTop();
      BRect area = floor->ConvertToScreen(floor->Bounds()).OffsetByCopy(-corner.x, -corner.y);
      area.right -= 1;
      areas.push_back(area);
    }
  });
  const auto settled = [&](int32 width) {
    HeadlessFrame shown;
    EXPECT_TRUE(WaitFor([&] { return (shown = Headless().FrameOf(serverWindow)).width == width; }));
    // Full charts stand still: a tenth of a second later they show the same.
    HeadlessFrame before;
    EXPECT_TRUE(WaitFor(
      [&] {
        before = shown;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        shown = Headless().FrameOf(serverWindow);
        return shown.pixels == before.pixels;
      },
      10000000));
    return shown;
  };
  const HeadlessFrame one = settled(161);
  ASSERT_EQ(one.height, 121);

  struct Case {
    float scale;
    int32 width, height;
  };
  for (const Case& c : {Case{2, 322, 242}, Case{1.5f, 241, 181}}) {
    SCOPED_TRACE(c.scale);
    Headless().SetScale(c.scale);
    const HeadlessFrame scaled = settled(c.width);
    ASSERT_EQ(scaled.height, c.height);
    EXPECT_EQ(Headless().StateOf(serverWindow).frame.IntegerWidth() + 1, c.width);
    EXPECT_EQ(Locked([&] { return window->Bounds(); }), BRect(0, 0, 160, 120));
    int32 compared = 0, wrong = 0;
    for (const BRect& area : areas) {
      for (int32 y = 0; y < scaled.height; ++y) {
        for (int32 x = 0; x < scaled.width; ++x) {
          const auto fromX = static_cast<int32>((x + 0.5f) / c.scale);
          const auto fromY = static_cast<int32>((y + 0.5f) / c.scale);
          if (!area.Contains(BPoint(fromX, fromY)))
            continue;
          ++compared;
          wrong += scaled.At(x, y) != one.At(fromX, fromY);
        }
      }
    }
    EXPECT_GT(compared, 4 * 8 * 80);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(MainWindowTest, ChartsSampleWhileTheHelpAlertIsOpenAndEscapeClosesIt)
{
  Show();
  Command('ADD', 1);
  // Command returns only once the window has answered Sync, so getting past this line already
  // shows that the open alert does not hold up the window's thread.
  EXPECT_EQ(Command(BMessage('HELP')), "");
  const int32 alert = ServerWindow("How does it work?");
  ASSERT_NE(alert, 0);
  // The count is taken with the alert open, and three more samples are then awaited, so those have
  // arrived after the alert appeared.
  const int samples = Locked([&] { return window->Entries()[1].chart->History().Size(); });
  EXPECT_TRUE(WaitFor([&] {
    return Locked([&] { return window->Entries()[1].chart->History().Size(); }) >= samples + 3;
  }));
  EXPECT_TRUE(Headless().StateOf(alert).shown);

  // The alert must go while the main window stays on show.
  Headless().InjectKeyDown(alert, "\x1b", B_ESCAPE);
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(alert).exists; }));
  EXPECT_TRUE(Headless().StateOf(serverWindow).shown);
}

// Each About command opens another About window; while one is open the
// main window takes no input, and its charts go on sampling.
TEST_F(MainWindowTest, AboutOpensAModalWindowEachTime)
{
  Show();
  Command('ADD', 1);
  EXPECT_EQ(Command(BMessage('BOUT')), "AboutWin Constructor\n");
  const int32 first = ServerWindow("About Vantler 0.6a");
  EXPECT_EQ(Command(BMessage('BOUT')), "AboutWin Constructor\n");
  int32 second = 0;
  // Both windows have the same title, so a search by title may still give the first. The loop
  // waits until it gives another id, which is the second window.
  ASSERT_TRUE(WaitFor([&] { return (second = FindShown("About Vantler 0.6a")) != first; }));
  for (int32 about : {first, second}) {
    const HeadlessWindowState state = Headless().StateOf(about);
    EXPECT_EQ(state.frame, BRect(150, 150, 500, 380));
    EXPECT_TRUE(state.modal);
    EXPECT_FALSE(state.resizable);
  }

  // A click on the menu bar opens no menu and brings the newer About
  // window forward.
  const int32 samples = Locked([&] { return window->Entries()[1].chart->History().Size(); });
  Headless().InjectMouseDown(serverWindow, BPoint(10, 5));
  Headless().InjectMouseUp(serverWindow, BPoint(10, 5));
  // That something did not happen cannot be polled for. The test first waits until the injected
  // click has been served, as otherwise the lack of a popup would prove nothing.
  ASSERT_TRUE(Headless().WaitUntilServed(5000000));
  EXPECT_TRUE(ShownPopups().empty());
  EXPECT_EQ(Headless().StateOf(second).activations, 1);
  EXPECT_TRUE(WaitFor([&] {
    return Locked([&] { return window->Entries()[1].chart->History().Size(); }) >= samples + 3;
  }));

  // The newer window is closed first, and each must be gone before the next key is sent.
  for (int32 about : {second, first}) {
    Headless().InjectKeyDown(about, "\n");
    EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(about).exists; }));
  }
}

TEST_F(MainWindowTest, TheCloseBoxAsksTheApplicationToQuit)
{
  Show();
  Command('ADD', 1);
  CaptureStdout();
  Headless().InjectClose(serverWindow);
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(serverWindow).exists; }));
  // TearDown then skips quitting a window that no longer exists.
  window = nullptr; // deleted by its thread
  const std::vector<std::string> lines = WindowLines(GetCapturedStdout());
  EXPECT_EQ(lines, (std::vector<std::string>{"TarvoWin::QuitRequested()", "TarvoWin::~TarvoWin()"}));
  // This fixture never runs the application's loop, so the request to quit stays in the queue,
  // where it can be seen.
  EXPECT_TRUE(app.IsMessageWaiting());
}

// A saved session comes back as the user's choices would bring it: the
// saved size, then one 'ADD' after another in the saved order. What the
// scan does not find, byte for byte, is skipped, each with its line.
TEST_F(MainWindowTest, ARestoredSessionTakesItsSizeAndAddsItsChartsInOrder)
{
  const Session session{900, 400, {
    {"TwoCategories", "Beta", "Greek"},
    {"Gone", "First", "Fixture"},
    {"ThreeInfos", "First", "Fixture"},
    {"ThreeInfos", "Fourth", "Fixture"},
    {"ThreeInfos", "First", "Hebrew"},
    {"ThreeInfos ", "Second", "Fixture"},
    {"../window/add-ons/ThreeInfos", "Second", "Fixture"}, // a name, never a path
    {"ThreeInfos", "first", "Fixture"},
    {"ThreeInfos", "First", "Fixture"},
    {"Tangle", "\x1b]0;title\x07", "Fixture"},
    {"TwoCategories", "Alpha", "Greek"},
  }};
  CaptureStderr();
  window->RestoreSession(session);
  const std::string errors = GetCapturedStderr();
  EXPECT_EQ(window->Bounds(), BRect(0, 0, 899, 399));
  CaptureStdout();
  Show();
  Sync(window);
  EXPECT_EQ(WindowLines(GetCapturedStdout()), (std::vector<std::string>{
    "  Add requested for 6", "  Adding Beta[2] ... ", "TarvoWin::RedoChartViews()",
    "  Add requested for 1", "  Adding First[0] ... ", "TarvoWin::RedoChartViews()",
    "  Add requested for 4", "  Adding Alpha[0] ... ", "TarvoWin::RedoChartViews()",
  }));
  const std::string skipped = "Vantler: session: chart ";
  EXPECT_EQ(errors,
            skipped + "\"First\" in \"Fixture\" of add-on Gone skipped, no add-on of that name was found\n" +
            skipped + "\"Fourth\" in \"Fixture\" of add-on ThreeInfos skipped, the add-on offers no such info\n" +
            skipped + "\"First\" in \"Hebrew\" of add-on ThreeInfos skipped, the add-on offers no such info\n" +
            skipped + "\"Second\" in \"Fixture\" of add-on ThreeInfos  skipped, no add-on of that name was found\n" +
            skipped + "\"Second\" in \"Fixture\" of add-on ../window/add-ons/ThreeInfos skipped, no add-on of that name was found\n" +
            skipped + "\"first\" in \"Fixture\" of add-on ThreeInfos skipped, the add-on offers no such info\n" +
            skipped + "\"First\" in \"Fixture\" of add-on ThreeInfos skipped, it is on show already\n" +
            skipped + "\"\\x1b]0;title\\x07\" in \"Fixture\" of add-on Tangle skipped, the add-on offers no such info\n");

  const float top = MenuBarBottom(), bottom = StatusBarTop();
  // Thirds of the bounds' right edge, 899.
  const float third = 899.0f / 3, twoThirds = 1798.0f / 3;
  EXPECT_EQ(ChartFrame(6), BRect(0, top, third, bottom));
  EXPECT_EQ(ChartFrame(1), BRect(third, top, twoThirds, bottom));
  EXPECT_EQ(ChartFrame(4), BRect(twoThirds, top, 899, bottom));
  // What it would save now: the charts that came back.
  Command('REM', 1);
  Command('ADD', 3);
  EXPECT_EQ(Locked([&] { return window->CurrentSession(); }),
            (Session{900, 400, {{"TwoCategories", "Beta", "Greek"},
                                {"TwoCategories", "Alpha", "Greek"},
                                {"ThreeInfos", "Third", "Fixture"}}}));
}

// However small or large the saved size, every menu title shows, with a
// row of pixels of charts below the menu bar, and the window stays on the
// screen (1280 by 800 on the headless display) from where it opens.
TEST_F(MainWindowTest, ARestoredSizeKeepsTheMenusAndStaysOnTheScreen)
{
  window->RestoreSession(Session{1, 1, {{"ThreeInfos", "First", "Fixture"}}});
  Show();
  Sync(window);
  float titlesWidth = 0, barHeight = 0;
  Locked([&] { MenuBarOf(window)->GetPreferredSize(&titlesWidth, &barHeight); });
  EXPECT_EQ(Locked([&] { return window->Bounds().right; }), std::ceil(titlesWidth));
  EXPECT_EQ(StatusBarTop() - MenuBarBottom(), 1);
  EXPECT_EQ(ChartFrame(1), BRect(0, MenuBarBottom(), std::ceil(titlesWidth), StatusBarTop()));

  Locked([&] { window->ResizeTo(5000, 5000); });
  EXPECT_EQ(WindowLines(Command(BMessage(TarvoWin::keepOnScreen))),
            std::vector<std::string>{"TarvoWin::RedoChartViews()"});
  EXPECT_EQ(Locked([&] { return window->Frame(); }), BRect(100, 100, 1279, 799));
  EXPECT_EQ(ChartFrame(1).right, 1179);
  EXPECT_EQ(Headless().StateOf(serverWindow).frame, BRect(100, 100, 1279, 799));
  // On the screen already: nothing to do.
  EXPECT_EQ(Command(BMessage(TarvoWin::keepOnScreen)), "");
  Locked([&] { window->ResizeTo(2000, 300); });
  Command(BMessage(TarvoWin::keepOnScreen));
  EXPECT_EQ(Locked([&] { return window->Frame(); }), BRect(100, 100, 1279, 400));
}

// Closing the window writes what it shows into the session file.
TEST_F(MainWindowTest, TheWindowSavesItsSessionWhenItQuits)
{
  TempFolder scratch;
  const SessionFile file(scratch / "state/session");
  window->SaveSessionAtQuit(file);
  Show();
  for (int32 n : {5, 0, 3})
    Command('ADD', n);
  Headless().InjectResize(serverWindow, 900, 400);
  ASSERT_TRUE(WaitFor([&] { return Locked([&] { return window->Bounds().right == 899; }); }));
  CaptureStderr();
  Headless().InjectClose(serverWindow);
  EXPECT_TRUE(WaitFor([&] { return !Headless().StateOf(serverWindow).exists; }));
  window = nullptr; // deleted by its thread
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(file.Read(), (Session{900, 400, {{"TwoCategories", "Aleph", "Hebrew"},
                                              {"Tangle", "Greek", "Fixture"},
                                              {"ThreeInfos", "Third", "Fixture"}}}));
}

// The whole program's life, with the application serving the headless
// display in this thread until Run returns.
TEST(ProgramTest, TheCloseBoxEndsTheProgram)
{
  CaptureStdout();
  auto* program = new TarvoApp;
  // Run keeps this thread busy until the program ends, so the close request has to come from a
  // second thread.
  std::thread driver([] { Headless().InjectClose(ServerWindow("Vantler")); });
  program->Run();
  driver.join();
  // Deleted before the capture is read, so whatever the application writes while being destroyed
  // is part of the comparison.
  delete program;
  std::vector<std::string> want = {"TarvoApp::TarvoApp"};
  want.insert(want.end(), scanTrace.begin(), scanTrace.end());
  want.insert(want.end(), {"TarvoWin::QuitRequested()", "TarvoWin::~TarvoWin()"});
  EXPECT_EQ(WindowLines(GetCapturedStdout()), want);
}

// The program from a saved session: the screen is known only once the
// application runs, so a size past it is brought back onto it then; the
// charts come back and the session is saved again at quitting.
TEST(ProgramTest, TheProgramComesBackFromItsSessionAndSavesItAgain)
{
  TempFolder scratch;
  const SessionFile file(scratch / "session");
  ASSERT_TRUE(file.Write(Session{3000, 500, {{"ThreeInfos", "Second", "Fixture"},
                                             {"TwoCategories", "Aleph", "Hebrew"}}}));
  CaptureStdout();
  auto* program = new TarvoApp(file, SessionStart::Saved);
  BRect frame;
  std::thread driver([&] {
    const int32 window = ServerWindow("Vantler");
    WaitFor([&] { return Headless().StateOf(window).frame.right == 1279; });
    frame = Headless().StateOf(window).frame;
    Headless().InjectClose(window);
  });
  program->Run();
  driver.join();
  delete program;
  EXPECT_EQ(frame, BRect(100, 100, 1279, 599));
  std::vector<std::string> want = {"TarvoApp::TarvoApp"};
  want.insert(want.end(), scanTrace.begin(), scanTrace.end());
  want.insert(want.end(), {"  Add requested for 2", "  Adding Second[1] ... ",
                           "TarvoWin::RedoChartViews()", "  Add requested for 5",
                           "  Adding Aleph[1] ... ", "TarvoWin::RedoChartViews()",
                           "TarvoWin::RedoChartViews()", "TarvoWin::QuitRequested()",
                           "TarvoWin::~TarvoWin()"});
  EXPECT_EQ(WindowLines(GetCapturedStdout()), want);
  EXPECT_EQ(file.Read(), (Session{1180, 500, {{"ThreeInfos", "Second", "Fixture"},
                                              {"TwoCategories", "Aleph", "Hebrew"}}}));
}

// A fresh start shows the empty window and leaves the saved session as it
// is until the program quits, which saves what it then shows.
TEST(ProgramTest, AFreshStartLeavesTheSessionUntilItQuits)
{
  TempFolder scratch;
  const SessionFile file(scratch / "session");
  const Session saved{900, 400, {{"ThreeInfos", "Second", "Fixture"}}};
  ASSERT_TRUE(file.Write(saved));
  CaptureStdout();
  auto* program = new TarvoApp(file, SessionStart::Fresh);
  std::optional<Session> whileRunning;
  BRect frame;
  std::thread driver([&] {
    const int32 window = ServerWindow("Vantler");
    frame = Headless().StateOf(window).frame;
    whileRunning = file.Read();
    Headless().InjectClose(window);
  });
  program->Run();
  driver.join();
  delete program;
  EXPECT_EQ(frame, BRect(100, 100, 800, 400));
  EXPECT_EQ(whileRunning, saved);
  std::vector<std::string> want = {"TarvoApp::TarvoApp"};
  want.insert(want.end(), scanTrace.begin(), scanTrace.end());
  want.insert(want.end(), {"TarvoWin::QuitRequested()", "TarvoWin::~TarvoWin()"});
  EXPECT_EQ(WindowLines(GetCapturedStdout()), want);
  EXPECT_EQ(file.Read(), (Session{701, 301, {}}));
}

// "Quit" asks the application, whose quitting then asks the window.
TEST(ProgramTest, QuitAsksTheApplicationWhichClosesTheWindow)
{
  CaptureStdout();
  BApplication program(kSignature);
  auto* window = new TarvoWin;
  window->Show();
  // The window destroys itself while the application quits. This thread therefore only posts to
  // it, and nothing uses the pointer after Run returns.
  std::thread driver([window] {
    ServerWindow("Vantler");
    EXPECT_EQ(window->PostMessage('QUIT'), B_OK);
  });
  program.Run();
  driver.join();
  std::vector<std::string> want = scanTrace;
  // The window is asked twice here and only once after a click on the close box. It outlives the
  // first request and is destroyed after the second, which comes when the application quits.
  want.insert(want.end(),
              {"TarvoWin::QuitRequested()", "TarvoWin::QuitRequested()", "TarvoWin::~TarvoWin()"});
  EXPECT_EQ(WindowLines(GetCapturedStdout()), want);
}

// Runs a copy of this test program in folder, where it finds the add-on
// folder made there, as the child test below, and returns what the child
// wrote between its markers; what it wrote on standard error goes to
// errors, when given, and is otherwise taken as its output.
std::string RunCopy(const fs::path& folder, std::string* errors = nullptr)
{
  // Copying fails if the target exists, so each call needs a folder in which no copy has been made
  // yet.
  const fs::path copy = folder / "app_window_tests";
  fs::copy_file("/proc/self/exe", copy);
  fs::permissions(copy, fs::perms::owner_all);
  const fs::path errorFile = folder / "errors";
  // Standard error holds the program's own lines alone.
  const char* leaks = std::getenv("LSAN_OPTIONS");
  // Options already set in the environment are kept, with the extra one appended after a colon.
  // The paths go into the shell command unquoted, so the folder's name must have no spaces or
  // other characters special to the shell. The child test is disabled by its name, so a flag is
  // needed to run it.
  const std::string command = "LSAN_OPTIONS='" + std::string(leaks != nullptr ? leaks : "") +
                              ":print_suppressions=0' " + copy.string() +
                              " --gtest_also_run_disabled_tests"
                              " --gtest_filter=RegistryChild.DISABLED_Run " +
                              (errors != nullptr ? "2>" + errorFile.string() : "2>&1");
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return "popen failed";
  std::string output;
  char buffer[4096];
  // Reads until the child closes its output. With errors going to a file instead of a second pipe,
  // this one loop cannot leave the child stuck on a full pipe.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  // Waits for the child to end, so the error file is complete when it is read below. The status is
  // nonzero if a check in the child failed.
  const int status = pclose(pipe);
  if (errors != nullptr) {
    std::ifstream file(errorFile);
    *errors = std::string(std::istreambuf_iterator<char>(file), {});
  }
  const size_t begin = output.find("--- child begins\n");
  const size_t end = output.find("--- child ends\n");
  // A failure is returned as text, so the caller's comparison fails and prints all that the child
  // wrote, including Google Test's own report.
  if (status != 0 || begin == std::string::npos || end == std::string::npos)
    return "child failed:\n" + output;
  // The opening marker with its newline is 17 characters long. The cut removes it and leaves
  // Google Test's lines, which lie outside the markers, out of the result.
  return output.substr(begin + 17, end - begin - 17);
}

// What an 'ADD' of row n, info index of its add-on, writes that makes the
// charts-th chart.
std::string Added(int32 n, const char* name, int32 index, int charts)
{
  std::string trace = "  Add requested for " + std::to_string(n) + "\n  Adding " + name + "[" +
                      std::to_string(index) + "] ... \nChartView::ChartView()\n"
                      "CircArray::CircArray(int)\ninfoIndex = " + std::to_string(index) +
                      "\nTarvoWin::RedoChartViews()\n";
  for (int i = 0; i < charts; ++i)
    trace += "ChartView::AttachedToWindow()\nChartView::RedoLabels()\n";
  return trace;
}

// What closing the window writes with charts charts on show.
std::string Closed(int charts)
{
  std::string trace = "TarvoWin::~TarvoWin()\n";
  for (int i = 0; i < charts; ++i)
    trace += "ChartView::~ChartView()\nDestructing CircArray...\n";
  return trace;
}

// Replaces each marker in text by value.
std::string Replaced(std::string text, char marker, const std::string& value)
{
  for (size_t at; (at = text.find(marker)) != std::string::npos;)
    text.replace(at, 1, value);
  return text;
}

TEST(RegistryFolderTest, FoldersOfOtherContent)
{
  const std::string longName(255, 'L');
  struct Case {
    const char* name;
    std::function<void(const fs::path& addons)> fill; // null: no add-on folder
    std::vector<std::string> commands;
    std::string output;
    std::string errors = "";
  };
  const std::string empty = "TarvoWin::TarvoWin()\nAdd: \nRemove: \nTarvoWin::~TarvoWin()\n";
  const Case cases[] = {
    {"no add-on folder", nullptr, {}, empty},
    {"an empty add-on folder", [](const fs::path&) {}, {}, empty},
    {"a name of 255 characters",
     [&](const fs::path& addons) { fs::copy_file(AddOnPath("ThreeInfos"), addons / longName); },
     {},
     "TarvoWin::TarvoWin()\nAddon " + longName + " has 3 sub units \n" +
       Dump({ThreeInfosRows(longName.c_str())}) +
       "Add: Fixture {First ADD 0, Second ADD 1, Third ADD 2}\nRemove: \n"
       "TarvoWin::~TarvoWin()\n"},
    // Add-ons gone or changed after the scan: the command ends after its
    // first line.
    {"add-ons replaced after the scan",
     [](const fs::path& addons) {
       fs::copy_file(AddOnPath("ThreeInfos"), addons / "ThreeInfos");
       fs::copy_file(AddOnPath("TwoCategories"), addons / "TwoCategories");
       fs::copy_file(AddOnPath("NoFactory"), addons / "Spare");
     },
     {"remove ThreeInfos", "rename Spare TwoCategories", "ADD 0", "ADD 3"},
     "TarvoWin::TarvoWin()\nAddon ThreeInfos has 3 sub units \n"
     "Addon TwoCategories has 3 sub units \n" +
       Dump({ThreeInfosRows(), TwoCategoriesRows()}) +
       "Add: Fixture {First ADD 0, Second ADD 1, Third ADD 2}, Greek {Alpha ADD 3, Beta ADD 5}, "
       "Hebrew {Aleph ADD 4}\nRemove: \n"
       "  Add requested for 0\n  Add requested for 3\n"
       "Add: Fixture {First ADD 0, Second ADD 1, Third ADD 2}, Greek {Alpha ADD 3, Beta ADD 5}, "
       "Hebrew {Aleph ADD 4}\nRemove: \ncharts:\n"
       "TarvoWin::~TarvoWin()\n",
     "Vantler: add-on Spare: skipped, no function GetInfoClass\n"
     "Vantler: add-on ThreeInfos: no chart, not loadable: No such file or directory\n"
     "Vantler: add-on TwoCategories: no chart, no function GetInfoClass\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.fill) {
      fs::create_directory(folder / "add-ons");
      c.fill(folder / "add-ons");
    }
    if (!c.commands.empty()) {
      std::ofstream commands(folder / "commands");
      for (const std::string& command : c.commands)
        commands << command << "\n";
    }
    std::string errors;
    EXPECT_EQ(RunCopy(folder.Path(), &errors), c.output);
    EXPECT_EQ(errors, c.errors);
  }
}

// A fixture add-on or file: this test's own, or one of the tests' add-on
// folder.
fs::path Fixture(const std::string& leaf)
{
  // The test's own folder comes first, and then an "add-ons" folder beside the one that holds this
  // program: for /b/app/tests that is /b/add-ons. The second path is not checked, so a name found
  // in neither place makes the later copy fail.
  if (fs::path own = AddOnPath(leaf); fs::exists(own))
    return own;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "add-ons" / leaf;
}

// Add-ons that break the contract, each beside a sound one: the program
// starts, the sound add-on works, standard output holds the trace of what
// remains and standard error says what was skipped, and why.
TEST(RegistryFolderTest, HostileAddOns)
{
  struct Case {
    const char* name;
    std::vector<const char*> addons; // besides ThreeInfos
    std::vector<std::string> commands;
    std::string output;
    std::string errors; // "@" stands for the add-on folder
  };
  const auto with = [](const std::vector<Row>& before) {
    return Dump({before, ThreeInfosRows()});
  };
  const std::string start = "TarvoWin::TarvoWin()\n";
  const std::string fixture = "Addon ThreeInfos has 3 sub units \n";
  const Case cases[] = {
    {"an info without a name", {"NullName"}, {"ADD 0", "ADD 1"},
     start + "Addon NullName has 2 sub units \n" + fixture +
       with({{"NullName", "Named", "Hostile", 0}}) +
       "Add: Hostile {Named ADD 0}, Fixture {First ADD 1, Second ADD 2, Third ADD 3}\nRemove: \n" +
       Added(0, "Named", 0, 1) + Added(1, "First", 0, 2) +
       "Add: Fixture {Second ADD 2, Third ADD 3}\nRemove: Hostile {Named REM 0}, "
       "Fixture {First REM 1}\ncharts: 0 1\nchart 0: 0.99\nchart 1: 0.99\n" + Closed(2),
     "Vantler: add-on NullName: info 1 skipped, it has no name\n"},
    {"an info without a category", {"NullCategory"}, {"ADD 0", "ADD 1"},
     start + "Addon NullCategory has 2 sub units \n" + fixture +
       with({{"NullCategory", "Housed", "Hostile", 1}}) +
       "Add: Hostile {Housed ADD 0}, Fixture {First ADD 1, Second ADD 2, Third ADD 3}\nRemove: \n" +
       Added(0, "Housed", 1, 1) + Added(1, "First", 0, 2) +
       "Add: Fixture {Second ADD 2, Third ADD 3}\nRemove: Hostile {Housed REM 0}, "
       "Fixture {First REM 1}\ncharts: 0 1\nchart 0: 0.89\nchart 1: 0.99\n" + Closed(2),
     "Vantler: add-on NullCategory: info 0 skipped, it has no category\n"},
    // The menus read the texts after the scan has unloaded the image.
    {"texts in the add-on's static data", {"StaticTexts"}, {"ADD 3", "ADD 0"},
     start + "Addon StaticTexts has 1 sub units \n" + fixture +
       with({{"StaticTexts", "Static", "Hostile", 0}}) +
       "Add: Hostile {Static ADD 0}, Fixture {First ADD 1, Second ADD 2, Third ADD 3}\nRemove: \n" +
       Added(3, "Third", 2, 1) + Added(0, "Static", 0, 2) +
       "Add: Fixture {First ADD 1, Second ADD 2}\nRemove: Hostile {Static REM 0}, "
       "Fixture {Third REM 3}\ncharts: 3 0\nchart 3: 0.79\nchart 0: 0.5\n" + Closed(2),
     ""},
    {"a factory that throws", {"ThrowingFactory"}, {"ADD 0"},
     start + fixture + Dump({ThreeInfosRows()}) +
       "Add: Fixture {First ADD 0, Second ADD 1, Third ADD 2}\nRemove: \n" +
       Added(0, "First", 0, 1) +
       "Add: Fixture {Second ADD 1, Third ADD 2}\nRemove: Fixture {First REM 0}\ncharts: 0\n"
       "chart 0: 0.99\n" + Closed(1),
     "Vantler: add-on ThrowingFactory: GetInfoClass threw: the factory gave up\n"},
    // The history keeps the samples as they came; the reading that threw
    // counts as 0.
    {"readings that throw, are infinite or too large to scale", {"HostileValues"},
     {"ADD 0", "ADD 1", "ADD 2", "ADD 3", "wait 300"},
     start + "Addon HostileValues has 3 sub units \n" + fixture +
       with({{"HostileValues", "Throwing", "Hostile", 0},
             {"HostileValues", "Infinite", "Hostile", 1},
             {"HostileValues", "Huge", "Hostile", 2}}) +
       "Add: Hostile {Throwing ADD 0, Infinite ADD 1, Huge ADD 2}, "
       "Fixture {First ADD 3, Second ADD 4, Third ADD 5}\nRemove: \n" +
       Added(0, "Throwing", 0, 1) + Added(1, "Infinite", 1, 2) + Added(2, "Huge", 2, 3) +
       Added(3, "First", 0, 4) +
       "Add: Fixture {Second ADD 4, Third ADD 5}\nRemove: Hostile {Throwing REM 0, "
       "Infinite REM 1, Huge REM 2}, Fixture {First REM 3}\ncharts: 0 1 2 3\n"
       "chart 0: 1\nchart 1: -inf\nchart 2: -inf\nchart 3: 0.99\n" + Closed(4),
     "Vantler: the info \"Throwing\" failed to give a reading; its chart shows 0 instead\n"},
    // Spare (Tangle, one info) takes the place of ThreeInfos, whose second
    // info is then no longer there; Spare itself is gone.
    {"an add-on replaced by one with fewer infos", {"Spare"},
     {"rename Spare ThreeInfos", "ADD 2", "ADD 0"},
     start + "Addon Spare has 1 sub units \n" + fixture + with(TangleRows("Spare")) +
       "Add: Fixture {Greek ADD 0, First ADD 1, Second ADD 2, Third ADD 3}\nRemove: \n"
       "  Add requested for 2\n  Adding Second[1] ... \n  Add requested for 0\n"
       "Add: Fixture {Greek ADD 0, First ADD 1, Second ADD 2, Third ADD 3}\nRemove: \ncharts:\n" +
       Closed(0),
     "Vantler: add-on ThreeInfos: no chart, it no longer offers info 1\n"
     "Vantler: add-on Spare: no chart, not loadable: No such file or directory\n"},
    {"files that are no add-ons",
     {"ReadMe.txt", "Folder", "NoFactory", "NullFactory", "FactoryIsData"}, {"ADD 0"},
     start + fixture + Dump({ThreeInfosRows()}) +
       "Add: Fixture {First ADD 0, Second ADD 1, Third ADD 2}\nRemove: \n" +
       Added(0, "First", 0, 1) +
       "Add: Fixture {Second ADD 1, Third ADD 2}\nRemove: Fixture {First REM 0}\ncharts: 0\n"
       "chart 0: 0.99\n" + Closed(1),
     "Vantler: add-on FactoryIsData: skipped, no function GetInfoClass\n"
     "Vantler: add-on Folder: skipped, not loadable: Is a directory\n"
     "Vantler: add-on NoFactory: skipped, no function GetInfoClass\n"
     "Vantler: add-on NullFactory: GetInfoClass gave no object\n"
     "Vantler: add-on ReadMe.txt: skipped, not loadable: @/ReadMe.txt: invalid ELF header\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path addons = folder / "add-ons";
    fs::create_directory(addons);
    fs::copy_file(AddOnPath("ThreeInfos"), addons / "ThreeInfos");
    for (const std::string addon : c.addons) {
      if (addon == "Folder")
        fs::create_directory(addons / addon);
      else if (addon == "Spare")
        fs::copy_file(Fixture("Tangle"), addons / addon);
      else
        fs::copy_file(Fixture(addon), addons / addon);
    }
    std::ofstream commands(folder / "commands");
    for (const std::string& command : c.commands)
      commands << command << "\n";
    commands.close();
    std::string errors;
    const std::string output = RunCopy(folder.Path(), &errors);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(errors, Replaced(c.errors, '@', addons.string()));
  }
}

// The folders after the one beside the program, and files named instead of
// any folder: the first add-on of a leaf name is listed and the others are
// skipped, an add-on built against a contract version the program does not
// know is never called, and a chart loads the file its row came from.
TEST(RegistryFolderTest, FurtherFoldersNamedFilesAndContractVersions)
{
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // where, from which fixture
    std::vector<std::string> places; // "folder NAME" or "file NAME", in the scratch folder
    std::vector<std::string> commands;
    std::string output;
    std::string errors; // "%" stands for the scratch folder
  };
  const std::string start = "TarvoWin::TarvoWin()\n";
  const std::string newer = "built against add-on contract version 2, this program takes version 1";
  const Case cases[] = {
    {"the folder beside the program, then the others in turn, each once",
     {{"add-ons/Tangle", "Tangle"}, {"add-ons/ThreeInfos", "ThreeInfos"},
      {"machine/ContractVersion0", "ContractVersion0"},
      {"machine/ContractVersion2", "ContractVersion2"},
      {"machine/ThreeInfos", "ZeroInfos"}, {"machine/TwoCategories", "TwoCategories"},
      {"user/ContractVersion1", "ContractVersion1"}, {"user/Tangle", "TwoCategories"}},
     // The folder beside the program, named again, is not scanned twice.
     {"folder machine", "folder missing", "folder ./add-ons", "folder user"},
     // A newer add-on takes the place of TwoCategories after the scan, and
     // the chart loads it from the machine's folder and does not call it.
     {"ADD 7", "rename ../machine/ContractVersion2 ../machine/TwoCategories", "ADD 4"},
     start + "Addon Tangle has 1 sub units \nAddon ThreeInfos has 3 sub units \n"
       "Addon TwoCategories has 3 sub units \nAddon ContractVersion1 has 1 sub units \n" +
       Dump({TangleRows(), ThreeInfosRows(), TwoCategoriesRows(),
             {{"ContractVersion1", "Version 1", "Contract", 0}}}) +
       "Add: Fixture {Greek ADD 0, First ADD 1, Second ADD 2, Third ADD 3}, "
       "Greek {Alpha ADD 4, Beta ADD 6}, Hebrew {Aleph ADD 5}, Contract {Version 1 ADD 7}\n"
       "Remove: \n" +
       Added(7, "Version 1", 0, 1) + "  Add requested for 4\n"
       "Add: Fixture {Greek ADD 0, First ADD 1, Second ADD 2, Third ADD 3}, "
       "Greek {Alpha ADD 4, Beta ADD 6}, Hebrew {Aleph ADD 5}\n"
       "Remove: Contract {Version 1 REM 7}\ncharts: 7\nchart 7: 0.99\n" + Closed(1),
     "Vantler: add-on ContractVersion0: skipped, built against add-on contract version 0, "
     "this program takes version 1\n"
     "Vantler: add-on ContractVersion2: skipped, " + newer + "\n"
     "Vantler: add-on ThreeInfos: skipped %/machine/ThreeInfos, already loaded from "
     "%/add-ons/ThreeInfos\n"
     "Vantler: add-on Tangle: skipped %/user/Tangle, already loaded from %/add-ons/Tangle\n"
     "Vantler: add-on TwoCategories: no chart, " + newer + "\n"},
    // Tangle beside the program is not scanned, so the file named Tangle
    // (with three infos) is listed, and its chart of info 2 is made from it.
    {"files named alone",
     {{"add-ons/Tangle", "Tangle"}, {"add-ons/ThreeInfos", "ThreeInfos"},
      {"machine/TwoCategories", "TwoCategories"}, {"user/Tangle", "TwoCategories"}},
     {"file machine/TwoCategories", "file add-ons/ThreeInfos", "file missing/Gone",
      "file machine/TwoCategories", "file user/Tangle"},
     {"ADD 8"},
     start + "Addon TwoCategories has 3 sub units \nAddon ThreeInfos has 3 sub units \n"
       "Addon Tangle has 3 sub units \n" +
       Dump({TwoCategoriesRows(), ThreeInfosRows(), TwoCategoriesRows("Tangle")}) +
       "Add: Greek {Alpha ADD 0, Beta ADD 2, Alpha ADD 6, Beta ADD 8}, "
       "Hebrew {Aleph ADD 1, Aleph ADD 7}, Fixture {First ADD 3, Second ADD 4, Third ADD 5}\n"
       "Remove: \n" +
       Added(8, "Beta", 2, 1) +
       "Add: Greek {Alpha ADD 0, Beta ADD 2, Alpha ADD 6}, Hebrew {Aleph ADD 1, Aleph ADD 7}, "
       "Fixture {First ADD 3, Second ADD 4, Third ADD 5}\nRemove: Greek {Beta REM 8}\n"
       "charts: 8\nchart 8: 0.79\n" + Closed(1),
     "Vantler: add-on Gone: skipped, not loadable: No such file or directory\n"
     "Vantler: add-on TwoCategories: skipped %/machine/TwoCategories, already loaded from "
     "%/machine/TwoCategories\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (const auto& [where, fixture] : c.files) {
      fs::create_directories(fs::path(folder / where).parent_path());
      fs::copy_file(Fixture(fixture), folder / where);
    }
    std::ofstream places(folder / "places");
    for (const std::string& place : c.places)
      places << place << "\n";
    places.close();
    std::ofstream commands(folder / "commands");
    for (const std::string& command : c.commands)
      commands << command << "\n";
    commands.close();
    std::string errors;
    EXPECT_EQ(RunCopy(folder.Path(), &errors), c.output);
    EXPECT_EQ(errors, Replaced(c.errors, '%', folder.Path()));
  }
}

// The child of the tests above, run only in a copy of this program: builds
// the window from the add-on folder beside it (and the places that the
// lines of the file "places" beside it name: "folder NAME" or "file NAME"
// in its folder), dumps the registry and the menus, then carries out the lines of the file "commands" beside it, if
// there is one (changes to its add-on folder, and commands to the window),
// dumps the menus and the charts again and quits the window.
TEST(RegistryChild, DISABLED_Run)
{
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
  HeadlessDisplay display;
  BApplication app(kSignature);
  AddOnPlaces places;
  if (std::ifstream named(folder / "places"); named) {
    for (std::string kind, name; named >> kind >> name;)
      (kind == "file" ? places.files : places.folders).push_back(folder / name);
  }
  std::cout << "--- child begins" << std::endl;
  auto* window = new TarvoWin(places);
  window->PrintEntries();
  std::cout << DescribeMenus(window) << std::endl;

  if (std::ifstream commands(folder / "commands"); commands) {
    window->Show();
    for (std::string verb, a, b; commands >> verb;) {
      if (verb == "remove" && commands >> a) {
        fs::remove(folder / "add-ons" / a);
      } else if (verb == "rename" && commands >> a >> b) {
        fs::rename(folder / "add-ons" / a, folder / "add-ons" / b);
      } else if (verb == "wait" && commands >> a) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(a)));
      } else if ((verb == "ADD" || verb == "REM") && commands >> a) {
        const BMessage message = Numbered(verb == "ADD" ? 'ADD' : 'REM', std::stoi(a));
        EXPECT_EQ(window->PostMessage(&message), B_OK);
        Sync(window);
      } else {
        FAIL() << "bad command " << verb;
      }
    }
    Locked(window, [&] {
      std::cout << DescribeMenus(window) << "\ncharts:";
      for (int32 n : window->ChartOrder())
        std::cout << " " << n;
      std::cout << std::endl;
      // The newest sample of each, as it was taken.
      for (int32 n : window->ChartOrder())
        std::cout << "chart " << n << ": " << window->Entries()[n].chart->History()[0] << "\n";
    });
  }
  QuitWindow(window);
  std::cout << "--- child ends" << std::endl;
}

} // namespace
