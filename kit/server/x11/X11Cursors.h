#pragma once

// The cursors of an X display: the theme's, loaded through xcb-cursor, and
// the kit's 16 by 16 bitmaps made into X cursors, each made once and kept
// for the next time it is asked for. Display thread only.

#include <array>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "AppServerPort.h"

struct xcb_cursor_context_t;

class X11Cursors {
public:
  X11Cursors() = default;
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  void Open(xcb_connection_t* connection, const xcb_screen_t* screen);
  // Frees every cursor made; windows keep showing theirs until changed.
  void Close();

  // The X cursor to show; 0 (the parent window's) when none can be made.
  xcb_cursor_t Of(const CursorBitmap& bitmap);
  xcb_cursor_t Of(SystemCursor cursor);

private:
  // Bitmap cursors kept for reuse; the oldest goes first.
  static constexpr size_t MaxBitmaps = 16;

  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  xcb_cursor_context_t* theme = nullptr;
  std::vector<std::pair<CursorBitmap, xcb_cursor_t>> bitmaps;
  std::array<xcb_cursor_t, 2> system = {}; // by SystemCursor
};
