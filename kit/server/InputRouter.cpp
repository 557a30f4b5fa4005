/*
 * Turns one display event at a time into calls of target.Deliver. Route picks the path by the kind
 * of event; mouse events pass through a small state machine made of pressing, pressedWindow and
 * pointerWindow. RouteMouseDown begins a press and fixes its window, and EndPress ends it, called
 * either by the last release or by a move that reports no buttons. Keys, wheel turns and close
 * requests depend only on what the WindowStack answers and, for the wheel, on the press.
 * DeliverMouse also computes window coordinates, while DeliverPlain passes the event's own on.
 */
#include "InputRouter.h"

#include <utility>

// No MouseExited is sent here. pressing stays set, so with pressedWindow at 0 the rest of the
// gesture reaches no window.
void InputRouter::WindowHidden(int32 window)
{
  // A press in it goes on being dropped until the release.
  if (pressedWindow == window)
    pressedWindow = 0;
  if (pointerWindow == window)
    pointerWindow = 0;
}

void InputRouter::Reset()
{
  pressing = false;
  pressedWindow = 0;
  pointerWindow = 0;
}

void InputRouter::Route(const BackendEvent& event)
{
  using Kind = BackendEvent::Kind;
  switch (event.kind) {
  case Kind::MouseDown:
    RouteMouseDown(event);
    return;
  case Kind::MouseUp:
    RouteMouseUp(event);
    return;
  case Kind::MouseMoved:
    RouteMouseMoved(event);
    return;
  case Kind::MouseLeft:
    // During a press EndPress decides about the exit instead. A leave for a window that is no
    // longer pointerWindow is ignored, since that window has had its MouseExited. The exchange
    // clears the field before the target runs.
    if (!pressing && pointerWindow != 0 && event.window == pointerWindow)
      DeliverMouse(std::exchange(pointerWindow, 0), InputEvent::Kind::MouseExited, event);
    return;
  case Kind::KeyDown:
  case Kind::KeyUp:
    RouteKey(event);
    return;
  case Kind::Resized:
    DeliverPlain(event.window, InputEvent::Kind::Resized, event);
    return;
  case Kind::Moved:
    DeliverPlain(event.window, InputEvent::Kind::Moved, event);
    return;
  case Kind::CloseRequested:
    if (stack.IsShown(event.window) && !stack.Blocked(event.window))
      DeliverPlain(event.window, InputEvent::Kind::CloseRequested, event);
    return;
  case Kind::FocusGained:
  case Kind::FocusLost: {
    // The stack learns of the change before the window does, so whatever the target asks of it
    // while handling Activated is answered with the new focus.
    stack.FocusChanged(event.window, event.kind == Kind::FocusGained);
    InputEvent activated = event.input;
    activated.kind = InputEvent::Kind::Activated;
    activated.active = event.kind == Kind::FocusGained;
    target.Deliver(event.window, activated);
    return;
  }
  case Kind::MouseWheel: {
    // During a press the pressed window keeps the mouse, wheel included.
    const int32 window = pressing ? pressedWindow : event.window;
    if (window != 0 && stack.IsShown(window) && !stack.Blocked(window))
      DeliverMouse(window, InputEvent::Kind::MouseWheel, event);
    return;
  }
  case Kind::Exposed:
  case Kind::FrameRead:
  case Kind::ScaleChanged:
  case Kind::DisplayLost:
  case Kind::Destroyed:
    // Presenting, the windows' lives, the scale and the connection are the
    // server's business.
    return;
  }
}

void InputRouter::RouteMouseDown(const BackendEvent& event)
{
  // Told of second buttons and dropped presses too, and before the questions below are put to the
  // stack.
  stack.Pressed(event.window);
  // Only the first button chooses the window. With the left button held in window 3, a right press
  // over window 5 skips this block and goes to window 3.
  if (!pressing) {
    pressing = true;
    // An open menu holds the pointer: a press anywhere else goes to it,
    // outside its bounds, so that the menu can close.
    if (const int32 holder = stack.PointerHolder(); holder != 0 && !stack.IsPopup(event.window)) {
      pressedWindow = holder;
      if (pointerWindow != 0 && pointerWindow != pressedWindow)
        DeliverMouse(pointerWindow, InputEvent::Kind::MouseExited, event);
      // The holder counts as having the pointer though the press may lie outside it; EndPress puts
      // that right at the release.
      pointerWindow = pressedWindow;
      DeliverMouse(pressedWindow, InputEvent::Kind::MouseDown, event);
      return;
    }
    const bool shown = stack.IsShown(event.window);
    const bool accepted = shown && !stack.Blocked(event.window);
    // As a window manager does for a dialog: the press brings it forward.
    if (shown && !accepted)
      backend.ActivateWindow(stack.TopModal());
    // With 0 here and pressing already true, the later moves and releases find no window and are
    // swallowed until the buttons are up.
    pressedWindow = accepted ? event.window : 0;
    if (accepted && pointerWindow != event.window) {
      if (pointerWindow != 0)
        DeliverMouse(pointerWindow, InputEvent::Kind::MouseExited, event);
      pointerWindow = event.window;
    }
  }
  if (pressedWindow != 0)
    DeliverMouse(pressedWindow, InputEvent::Kind::MouseDown, event);
}

void InputRouter::RouteMouseUp(const BackendEvent& event)
{
  if (!pressing)
    return;
  if (pressedWindow != 0)
    DeliverMouse(pressedWindow, InputEvent::Kind::MouseUp, event);
  // With two buttons down, the first release still reports one held, so the press and its window
  // stay.
  if (event.input.buttons == 0)
    EndPress(event);
}

void InputRouter::RouteMouseMoved(const BackendEvent& event)
{
  if (pressing) {
    if (event.input.buttons != 0) {
      if (pressedWindow != 0)
        DeliverMouse(pressedWindow, InputEvent::Kind::MouseMoved, event);
      return;
    }
    // The release never came (it happened where we could not see it).
    EndPress(event);
  }
  // Past this point no button is held, and the same event, even one that has just ended a press,
  // is routed as a plain move.
  if (!stack.IsShown(event.window) || stack.Blocked(event.window)) {
    if (pointerWindow != 0)
      DeliverMouse(std::exchange(pointerWindow, 0), InputEvent::Kind::MouseExited, event);
    return;
  }
  if (pointerWindow != event.window) {
    if (pointerWindow != 0)
      DeliverMouse(pointerWindow, InputEvent::Kind::MouseExited, event);
    pointerWindow = event.window;
  }
  DeliverMouse(event.window, InputEvent::Kind::MouseMoved, event);
}

void InputRouter::EndPress(const BackendEvent& event)
{
  // Both fields are cleared before anything is delivered, so the target never runs with the ended
  // press still in place.
  pressing = false;
  int32 window = std::exchange(pressedWindow, 0);
  if (window == 0)
    return;
  // Released inside, the window keeps the pointer and gets no exit. Released outside, it is told
  // now, and whichever window lies under the pointer takes over with its next move.
  if (backend.WindowFrame(window).Contains(event.input.screenWhere)) {
    pointerWindow = window;
    return;
  }
  DeliverMouse(window, InputEvent::Kind::MouseExited, event);
  pointerWindow = 0;
}

void InputRouter::RouteKey(const BackendEvent& event)
{
  // The popup replaces the reported window before the checks, so it must pass them itself; a
  // refused key is dropped, not offered to another window.
  const int32 popup = stack.TopPopup();
  const int32 window = popup != 0 ? popup : event.window;
  if (!stack.IsShown(window) || stack.Blocked(window))
    return;
  if (event.kind == BackendEvent::Kind::KeyDown)
    stack.Typed(window);
  DeliverPlain(window,
               event.kind == BackendEvent::Kind::KeyDown ? InputEvent::Kind::KeyDown
                                                         : InputEvent::Kind::KeyUp,
               event);
}

void InputRouter::DeliverMouse(int32 window, InputEvent::Kind kind, const BackendEvent& event)
{
  InputEvent routed = event.input;
  routed.kind = kind;
  // A window at (100, 50) gets a pointer at screen (90, 60) as (-10, 10): during a press,
  // positions may be negative or beyond the window's size.
  routed.where = routed.screenWhere - backend.WindowFrame(window).LeftTop();
  target.Deliver(window, routed);
}

void InputRouter::DeliverPlain(int32 window, InputEvent::Kind kind, const BackendEvent& event)
{
  InputEvent routed = event.input;
  routed.kind = kind;
  target.Deliver(window, routed);
}
