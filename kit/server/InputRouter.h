#pragma once

// Decides which window gets each event the display reports, and in which
// coordinates. Display thread only.
//
// - While a button is held, every mouse event goes to the window that was
//   pressed, in its coordinates, computed from the screen position: the
//   display's own capture follows the keyboard focus, not the press.
// - The pointer leaving a window (for another one or for none) gives that
//   window MouseExited; during a press only once it is released outside.
// - Keys go to the topmost shown popup first, else to the window that the
//   display reported them for. While the topmost popup holds the pointer,
//   so do presses on any window that is not a popup, and on no window.
// - While a modal window is shown, the pointer's moves, presses, releases,
//   keys and close requests aimed at any other window but a popup are
//   dropped (the pointer on such a window counts as on none of ours); a
//   press that was dropped takes its release and moves with it, and gives
//   the topmost modal window the focus.

#include <vector>

#include "DisplayBackend.h"

class InputRouter {
public:
  // Where routed events go.
  class Target {
  public:
    virtual void Deliver(int32 window, const InputEvent& event) = 0;

  protected:
    ~Target() = default;
  };

  InputRouter(DisplayBackend& backend, Target& target) : backend(backend), target(target) {}

  // A window became visible, or was shown again: it is now the topmost.
  void WindowShown(int32 window, bool modal, bool popup, bool holdsPointer = false);
  // A window was hidden or destroyed: it gets nothing more until shown.
  void WindowHidden(int32 window);
  bool IsShown(int32 window) const { return Find(window) != nullptr; }
  // The display closed: no window is shown, no button held.
  void Reset();

  void Route(const BackendEvent& event);

private:
  struct Shown {
    int32 window;
    bool modal;
    bool popup;
    bool holdsPointer;
  };

  const Shown* Find(int32 window) const;
  // The topmost shown modal window, or null.
  const Shown* TopModal() const;
  bool Blocked(int32 window) const;
  void RouteMouseDown(const BackendEvent& event);
  void RouteMouseUp(const BackendEvent& event);
  void RouteMouseMoved(const BackendEvent& event);
  void RouteKey(const BackendEvent& event);
  // Ends a press: the pressed window is told when the pointer is not on it.
  void EndPress(const BackendEvent& event);
  void DeliverMouse(int32 window, InputEvent::Kind kind, const BackendEvent& event);
  void DeliverPlain(int32 window, InputEvent::Kind kind, const BackendEvent& event);

  DisplayBackend& backend;
  Target& target;
  std::vector<Shown> shown; // in showing order: the last one is on top
  bool pressing = false;    // a button is held
  int32 pressedWindow = 0;  // gets the mouse while pressing; 0 if the press was dropped
  int32 pointerWindow = 0;  // the window the pointer was last seen on outside a press
};
