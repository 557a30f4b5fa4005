#pragma once

// What the X server reports, turned into the display's events: input with
// its double clicks, focus, the window manager's changes and requests, the
// end of a frame's reading, and errors, which are logged, never fatal.
// Events of the keyboard, the clipboard and a drag go to their owners.
// Display thread only.

#include <set>
#include <utility>

#include <xcb/xcb.h>

#include "DisplayBackend.h"
#include "X11Atoms.h"
#include "X11Clipboard.h"
#include "X11DragSource.h"
#include "X11Keyboard.h"
#include "X11Windows.h"

class X11Events {
public:
  X11Events(X11Windows& windows, X11Keyboard& keyboard, X11Clipboard& clipboard,
            X11DragSource& drag)
      : windows(windows), keyboard(keyboard), clipboard(clipboard), drag(drag)
  {
  }

  void Open(xcb_connection_t* connection, const xcb_screen_t* screen, const X11Atoms& atoms);
  // Logs the first error of each kind, unless it is about another client's
  // resource; errors are never fatal.
  void HandleError(const xcb_generic_error_t* error);
  void Close();

  void Handle(const xcb_generic_event_t* event, DisplayBackend::Listener& listener);
  BackendEvent MakeEvent(BackendEvent::Kind kind, int32 window) const;

  // Whether a mouse button is held now.
  bool ButtonHeld() const { return heldButtons != 0; }
  BPoint LastPointer() const { return lastPointer; }
  // The time of the last input, which taking a selection needs.
  xcb_timestamp_t LastInputTime() const { return lastInputTime; }

private:
  using Listener = DisplayBackend::Listener;

  void HandleButton(const xcb_button_press_event_t* event, bool down, Listener& listener);
  void HandleKey(const xcb_key_press_event_t* event, bool down, Listener& listener);
  void HandleConfigure(const xcb_configure_notify_event_t* event, Listener& listener);
  void HandleClientMessage(const xcb_client_message_event_t* event, Listener& listener);
  void HandleFocus(xcb_window_t xid, bool gained, Listener& listener);
  bool OwnsResource(uint32 resource) const;

  using enum X11Atom;

  X11Windows& windows;
  X11Keyboard& keyboard;
  X11Clipboard& clipboard;
  X11DragSource& drag;
  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  X11Atoms atoms;

  // Clicks: the last press, to count double clicks.
  int32 heldButtons = 0;
  uint8 lastButton = 0;
  xcb_timestamp_t lastPressTime = 0;
  BPoint lastPressWhere;
  int32 clicks = 0;
  xcb_timestamp_t lastInputTime = XCB_CURRENT_TIME;
  // The pointer as last reported, to report entering only when it moved.
  BPoint lastPointer{-1e9f, -1e9f};

  std::set<std::pair<uint8, uint8>> errorsLogged; // error code, request
};
