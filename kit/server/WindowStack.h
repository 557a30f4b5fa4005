#pragma once

// The policy of the program's windows on the display: which are shown and
// in what order, which has the keyboard focus, which open menu holds the
// pointer, which window a dialog or a menu belongs to, and which windows a
// modal one blocks. The server decides these here; the back-end carries
// them out. Display thread only.
//
// - A window shown goes on top. A dialog or a modal window belongs to the
//   front window: the focused normal window, else the normal window shown
//   last. A popup belongs to the window the user last pressed or typed in,
//   else the focused window, else the front window.
// - The topmost shown popup that holds the pointer holds it; when another
//   program holds the pointer, that popup is dismissed instead.
// - A popup is also dismissed when the focus leaves the program's windows
//   for another program's, and when the window it belongs to goes.
// - A press on a shown window that is not a popup and has no focus gives
//   it the focus, unless a modal window blocks it.

#include <vector>

#include "DisplayBackend.h"

class WindowStack {
public:
  // Told of the popups that must close.
  class Listener {
  public:
    virtual void Dismiss(int32 popup) = 0;

  protected:
    ~Listener() = default;
  };

  struct Manners {
    WindowSpec::Kind kind = WindowSpec::Kind::Normal;
    bool modal = false;
    bool popup = false;
    bool holdsPointer = false; // popups only
  };

  WindowStack(DisplayBackend& backend, Listener& listener) : backend(backend), listener(listener) {}

  // Shows the window on top, or raises it there when it is shown already.
  void Show(int32 window, const Manners& manners);
  // Hides the shown window.
  void Hide(int32 window);
  // The window is gone from the display, shown or not.
  void Forget(int32 window);
  // The display closed: nothing is shown, nothing has the focus.
  void Reset();

  bool IsShown(int32 window) const { return Find(window) != nullptr; }
  bool IsPopup(int32 window) const;
  // The topmost shown modal window, 0 for none.
  int32 TopModal() const;
  // The topmost shown popup, 0 for none.
  int32 TopPopup() const;
  // The popup that has the pointer grabbed, 0 for none.
  int32 PointerHolder() const { return grabbing; }
  // Whether a shown modal window takes the window's input.
  bool Blocked(int32 window) const;
  int32 Focused() const { return focused; }

  // What the display reported.
  void FocusChanged(int32 window, bool gained);
  void Pressed(int32 window);
  void Typed(int32 window);
  // The display's events of one round have all been handled.
  void RoundDone();

private:
  struct Shown {
    int32 window;
    Manners manners;
    int32 owner; // 0 for none
  };

  const Shown* Find(int32 window) const;
  int32 FrontWindow() const;
  // The topmost holder of the pointer holds it, or is dismissed.
  void UpdateGrab();
  // Dismisses every shown popup, or those that belong to owner.
  void DismissPopups(int32 owner = 0);

  DisplayBackend& backend;
  Listener& listener;
  std::vector<Shown> shown; // in showing order: the last one is on top
  int32 focused = 0;
  int32 lastUsed = 0; // the window last pressed or typed in, not a popup
  // The focus left for another program this round.
  bool focusLeft = false;
  int32 grabbing = 0; // the popup that holds the pointer, 0 for none
};
