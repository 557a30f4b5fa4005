#pragma once

// What the desktop publishes in the root window's RESOURCE_MANAGER (the X
// resources xrdb and settings daemons set), read with the environment into
// the settings the back-end follows: the scale, and the cursor theme and
// size. Display thread only.

#include <string>

#include <xcb/xcb.h>

#include "SupportDefs.h"

class X11Resources {
public:
  // Reads the settings, and asks the server to report changes of the root's
  // properties from now on (see Changed).
  void Open(xcb_connection_t* connection, const xcb_screen_t* screen);

  // For a property event: when it says the resources changed, reads them
  // again; true when a setting differs from before.
  bool Changed(const xcb_property_notify_event_t* event);

  float Scale() const { return scale; }
  // The cursor theme's name, empty for the library's default.
  const std::string& CursorTheme() const { return cursorTheme; }
  // The cursors' size in device pixels: Xcursor.size, else 24 at the scale.
  int32 CursorSize() const { return cursorSize; }

private:
  void Read();

  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  float scale = 1;
  std::string cursorTheme;
  int32 cursorSize = 24;
};
