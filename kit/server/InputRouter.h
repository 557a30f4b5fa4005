#pragma once

// Decides which window gets each event the display reports, and in which
// coordinates, from the windows' order, focus and modality that the
// WindowStack keeps, which it tells of the focus and of presses. Display
// thread only.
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

#include "DisplayBackend.h"
#include "WindowStack.h"

class InputRouter {
public:
  // Where routed events go.
  class Target {
  public:
    virtual void Deliver(int32 window, const InputEvent& event) = 0;

  protected:
    ~Target() = default;
  };

  InputRouter(DisplayBackend& backend, WindowStack& stack, Target& target)
      : backend(backend), stack(stack), target(target)
  {
  }

  // A window was hidden or destroyed: it gets nothing more until shown.
  void WindowHidden(int32 window);
  // The display closed: no button is held.
  void Reset();

  void Route(const BackendEvent& event);

private:
  void RouteMouseDown(const BackendEvent& event);
  void RouteMouseUp(const BackendEvent& event);
  void RouteMouseMoved(const BackendEvent& event);
  void RouteKey(const BackendEvent& event);
  // Ends a press: the pressed window is told when the pointer is not on it.
  void EndPress(const BackendEvent& event);
  void DeliverMouse(int32 window, InputEvent::Kind kind, const BackendEvent& event);
  void DeliverPlain(int32 window, InputEvent::Kind kind, const BackendEvent& event);

  DisplayBackend& backend;
  WindowStack& stack;
  Target& target;
  bool pressing = false;    // a button is held
  int32 pressedWindow = 0;  // gets the mouse while pressing; 0 if the press was dropped
  int32 pointerWindow = 0;  // the window the pointer was last seen on outside a press
};
