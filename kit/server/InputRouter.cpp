#include "InputRouter.h"

#include <algorithm>
#include <utility>

void InputRouter::WindowShown(int32 window, bool modal, bool popup, bool holdsPointer)
{
  std::erase_if(shown, [window](const Shown& entry) { return entry.window == window; });
  shown.push_back({window, modal, popup, popup && holdsPointer});
}

void InputRouter::WindowHidden(int32 window)
{
  std::erase_if(shown, [window](const Shown& entry) { return entry.window == window; });
  // A press in it goes on being dropped until the release.
  if (pressedWindow == window)
    pressedWindow = 0;
  if (pointerWindow == window)
    pointerWindow = 0;
}

void InputRouter::Reset()
{
  shown.clear();
  pressing = false;
  pressedWindow = 0;
  pointerWindow = 0;
}

const InputRouter::Shown* InputRouter::Find(int32 window) const
{
  auto found = std::find_if(shown.begin(), shown.end(),
                            [window](const Shown& entry) { return entry.window == window; });
  return found == shown.end() ? nullptr : &*found;
}

const InputRouter::Shown* InputRouter::TopModal() const
{
  auto modal = std::find_if(shown.rbegin(), shown.rend(), [](const Shown& entry) { return entry.modal; });
  return modal == shown.rend() ? nullptr : &*modal;
}

bool InputRouter::Blocked(int32 window) const
{
  const Shown* modal = TopModal();
  if (modal == nullptr || modal->window == window)
    return false;
  const Shown* entry = Find(window);
  return entry == nullptr || !entry->popup;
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
    if (IsShown(event.window) && !Blocked(event.window))
      DeliverPlain(event.window, InputEvent::Kind::CloseRequested, event);
    return;
  case Kind::FocusGained:
  case Kind::FocusLost: {
    InputEvent activated = event.input;
    activated.kind = InputEvent::Kind::Activated;
    activated.active = event.kind == Kind::FocusGained;
    target.Deliver(event.window, activated);
    return;
  }
  case Kind::MouseWheel: {
    // During a press the pressed window keeps the mouse, wheel included.
    const int32 window = pressing ? pressedWindow : event.window;
    if (window != 0 && IsShown(window) && !Blocked(window))
      DeliverMouse(window, InputEvent::Kind::MouseWheel, event);
    return;
  }
  case Kind::Exposed:
  case Kind::FrameRead:
  case Kind::ScaleChanged:
  case Kind::DisplayLost:
    // Presenting, the scale and the connection are the server's business.
    return;
  }
}

void InputRouter::RouteMouseDown(const BackendEvent& event)
{
  if (!pressing) {
    pressing = true;
    // An open menu holds the pointer: a press anywhere else goes to it,
    // outside its bounds, so that the menu can close.
    auto popup = std::find_if(shown.rbegin(), shown.rend(), [](const Shown& entry) { return entry.popup; });
    const Shown* pressed = Find(event.window);
    if (popup != shown.rend() && popup->holdsPointer && (pressed == nullptr || !pressed->popup)) {
      pressedWindow = popup->window;
      if (pointerWindow != 0 && pointerWindow != pressedWindow)
        DeliverMouse(pointerWindow, InputEvent::Kind::MouseExited, event);
      pointerWindow = pressedWindow;
      DeliverMouse(pressedWindow, InputEvent::Kind::MouseDown, event);
      return;
    }
    bool accepted = IsShown(event.window) && !Blocked(event.window);
    // As a window manager does for a dialog: the press brings it forward.
    if (IsShown(event.window) && !accepted)
      backend.ActivateWindow(TopModal()->window);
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
  if (!IsShown(event.window) || Blocked(event.window)) {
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
  pressing = false;
  int32 window = std::exchange(pressedWindow, 0);
  if (window == 0)
    return;
  if (backend.WindowFrame(window).Contains(event.input.screenWhere)) {
    pointerWindow = window;
    return;
  }
  DeliverMouse(window, InputEvent::Kind::MouseExited, event);
  pointerWindow = 0;
}

void InputRouter::RouteKey(const BackendEvent& event)
{
  auto popup = std::find_if(shown.rbegin(), shown.rend(), [](const Shown& entry) { return entry.popup; });
  int32 window = popup != shown.rend() ? popup->window : event.window;
  if (!IsShown(window) || Blocked(window))
    return;
  DeliverPlain(window,
               event.kind == BackendEvent::Kind::KeyDown ? InputEvent::Kind::KeyDown
                                                         : InputEvent::Kind::KeyUp,
               event);
}

void InputRouter::DeliverMouse(int32 window, InputEvent::Kind kind, const BackendEvent& event)
{
  InputEvent routed = event.input;
  routed.kind = kind;
  routed.where = routed.screenWhere - backend.WindowFrame(window).LeftTop();
  target.Deliver(window, routed);
}

void InputRouter::DeliverPlain(int32 window, InputEvent::Kind kind, const BackendEvent& event)
{
  InputEvent routed = event.input;
  routed.kind = kind;
  target.Deliver(window, routed);
}
