// What the server decides about its windows and has the display carry out:
// the owners of dialogs, which menu holds the pointer, the focus a press
// gives, and the open menus it dismisses.

#include <algorithm>
#include <functional>

#include "ServerFixture.h"

using Lines = std::vector<std::string>;

class WindowPolicyTest : public ServerTest {
protected:
  int32 Show(const char* name, WindowSpec::Kind kind, bool modal = false)
  {
    sinks.push_back(std::make_unique<NamedSink>(trace, name));
    WindowSpec windowSpec;
    windowSpec.frame = BRect(100, 100, 199, 199);
    windowSpec.title = name;
    windowSpec.kind = kind;
    windowSpec.modal = modal;
    windowSpec.popup = kind == WindowSpec::Kind::PopupMenu;
    windowSpec.holdsPointer = windowSpec.popup;
    const int32 window = server.CreateWindow(windowSpec, sinks.back().get());
    server.ShowWindow(window);
    Serve();
    return window;
  }
  int32 ShowMenu(const char* name) { return Show(name, WindowSpec::Kind::PopupMenu); }
  void Focus(int32 window, bool focused = true)
  {
    display.InjectFocus(window, focused);
    Serve();
  }
  // The trace's lines of the window named.
  Lines TakeOf(const char* name)
  {
    Lines of;
    for (std::string& line : trace.Take())
      if (line.starts_with(std::string(name) + " "))
        of.push_back(std::move(line));
    return of;
  }
};

TEST_F(WindowPolicyTest, DialogsBelongToTheFrontWindow)
{
  const int32 a = Show("A", WindowSpec::Kind::Normal);
  const int32 b = Show("B", WindowSpec::Kind::Normal);
  // Nothing focused: the normal window shown last.
  EXPECT_EQ(display.StateOf(Show("D", WindowSpec::Kind::Dialog)).owner, b);
  Focus(a);
  EXPECT_EQ(display.StateOf(Show("M", WindowSpec::Kind::Dialog, true)).owner, a);
  // A modal window of no kind of its own, too; a focused dialog is no
  // front window.
  Focus(a, false);
  const int32 alert = Show("E", WindowSpec::Kind::Normal, true);
  Focus(alert);
  EXPECT_EQ(display.StateOf(alert).owner, b);
  EXPECT_EQ(display.StateOf(Show("F", WindowSpec::Kind::Dialog)).owner, alert);
  EXPECT_EQ(display.StateOf(Show("N", WindowSpec::Kind::Normal)).owner, 0);
}

TEST_F(WindowPolicyTest, TheTopmostOpenMenuHoldsThePointer)
{
  Show("A", WindowSpec::Kind::Normal);
  const int32 menu = ShowMenu("P");
  EXPECT_EQ(display.PointerHolder(), menu);
  EXPECT_EQ(display.StateOf(menu).raises, 1);
  const int32 submenu = ShowMenu("S");
  EXPECT_EQ(display.PointerHolder(), submenu);
  server.HideWindow(submenu);
  Serve();
  EXPECT_EQ(display.PointerHolder(), menu);
  server.DestroyWindow(menu);
  Serve();
  EXPECT_EQ(display.PointerHolder(), 0);
}

// A press outside the menu that has the pointer grabbed goes to it, so that
// it can close; a menu refused the grab has none to hold.
TEST_F(WindowPolicyTest, APressOutsideGoesToTheMenuThatHasThePointer)
{
  const int32 a = Show("A", WindowSpec::Kind::Normal);
  ShowMenu("P");
  auto press = [&] {
    display.InjectMouseDown(a, BPoint(1, 1));
    display.InjectMouseUp(a, BPoint(1, 1));
    Serve();
  };
  trace.Take();
  press();
  EXPECT_EQ(trace.Take(), (Lines{"P MouseDown 1,1 b1", "P MouseUp 1,1 b0"}));
  display.SetPointerHeldElsewhere(true);
  ShowMenu("S");
  display.SetPointerHeldElsewhere(false);
  EXPECT_EQ(TakeOf("S"), Lines{"S Activated off"});
  press();
  EXPECT_EQ(TakeOf("A"), (Lines{"A MouseDown 1,1 b1", "A MouseUp 1,1 b0"}));
}

TEST_F(WindowPolicyTest, APressGivesTheFocusToAWindowWithoutIt)
{
  const int32 a = Show("A", WindowSpec::Kind::Normal);
  const int32 b = Show("B", WindowSpec::Kind::Normal);
  Focus(a);
  auto press = [&](int32 window) {
    display.InjectMouseDown(window, BPoint(1, 1));
    display.InjectMouseUp(window, BPoint(1, 1));
    Serve();
  };
  press(a);
  press(b);
  EXPECT_EQ(display.StateOf(a).focusRequests, 0);
  EXPECT_EQ(display.StateOf(b).focusRequests, 1);
  // Neither a menu nor a window that a modal one blocks.
  const int32 menu = ShowMenu("P");
  press(menu);
  server.HideWindow(menu);
  const int32 modal = Show("M", WindowSpec::Kind::Dialog, true);
  press(b);
  EXPECT_EQ(display.StateOf(menu).focusRequests, 0);
  EXPECT_EQ(display.StateOf(b).focusRequests, 1);
  EXPECT_EQ(display.StateOf(modal).activations, 1);
}

TEST_F(WindowPolicyTest, AnOpenMenuIsDismissedWhenTheProgramLosesTheFocusOrThePointer)
{
  const int32 a = Show("A", WindowSpec::Kind::Normal);
  const int32 b = Show("B", WindowSpec::Kind::Normal);
  const Lines dismissed{"P Activated off"};
  struct Case {
    const char* name;
    std::function<void()> before; // before the menu opens
    std::function<void()> after;  // while it is open
    Lines expected;
  };
  const Case cases[] = {
      {"the focus goes to another program", [] {}, [&] { Focus(a, false); }, dismissed},
      {"the focus goes to another window of ours", [] {},
       [&] {
         display.InjectFocus(a, false);
         display.InjectFocus(b, true);
         Serve();
       },
       {}},
      {"another program holds the pointer", [&] { display.SetPointerHeldElsewhere(true); },
       [&] { display.SetPointerHeldElsewhere(false); }, dismissed},
      {"the window it belongs to is hidden", [] {}, [&] { server.HideWindow(a); }, dismissed},
      {"the window last pressed, not the focused one, is hidden",
       [&] {
         display.InjectMouseDown(b, BPoint(1, 1));
         display.InjectMouseUp(b, BPoint(1, 1));
         Serve();
       },
       [&] { server.HideWindow(b); }, dismissed},
      {"another window is hidden", [] {}, [&] { server.HideWindow(b); }, {}},
      {"the window it belongs to is destroyed", [] {}, [&] { server.DestroyWindow(a); }, dismissed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ShowWindow(b);
    server.ShowWindow(a);
    Focus(a);
    c.before();
    const int32 menu = ShowMenu("P");
    c.after();
    Serve();
    EXPECT_EQ(TakeOf("P"), c.expected);
    server.DestroyWindow(menu);
    Serve();
  }
}

// Any client of an X server may destroy any window.
TEST_F(WindowPolicyTest, AWindowAnotherProgramDestroysClosesAndBlocksNoMore)
{
  const int32 a = Show("A", WindowSpec::Kind::Normal);
  const int32 modal = Show("M", WindowSpec::Kind::Dialog, true);
  const int32 menu = ShowMenu("P");
  display.InjectDestroyed(menu);
  display.InjectDestroyed(modal);
  display.InjectKeyDown(a, "k");
  display.InjectClose(a);
  Serve();
  EXPECT_EQ(trace.Take(), (Lines{"P Activated off", "M CloseRequested", "A KeyDown k", "A CloseRequested"}));
  EXPECT_EQ(display.PointerHolder(), 0);

  // Blocked by a modal window or not, a window destroyed closes.
  Show("N", WindowSpec::Kind::Dialog, true);
  display.InjectDestroyed(a);
  display.InjectKeyDown(a, "k");
  Serve();
  EXPECT_EQ(trace.Take(), Lines{"A CloseRequested"});
}
