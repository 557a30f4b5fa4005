#pragma once

// The cursors of an X display at the desktop's scale: the theme's, read
// from its files at the desktop's cursor size, and the kit's 16 by 16
// bitmaps drawn at the scale, each made once and kept for the next time it
// is asked for. Both become ARGB cursors through RENDER; without RENDER, or
// where the theme has no image, the core cursor font's stand in for the
// theme's. Display thread only.

#include <array>
#include <utility>
#include <vector>

#include <xcb/render.h>
#include <xcb/xcb.h>

#include "AppServerPort.h"
#include "X11Resources.h"

struct CursorImage;

class X11Cursors {
public:
  X11Cursors() = default;
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  // Cursors follow the resources' scale, theme and size as they are when
  // each is made.
  void Open(xcb_connection_t* connection, const xcb_screen_t* screen, const X11Resources& resources);
  // Frees every cursor made; windows keep showing theirs until changed.
  void Close();
  // Frees every cursor made, so that the next ones follow the resources.
  void Forget();

  // The X cursor to show; 0 (the parent window's) when none can be made.
  xcb_cursor_t Of(const CursorBitmap& bitmap);
  xcb_cursor_t Of(SystemCursor cursor);

private:
  // Bitmap cursors kept for reuse; the oldest goes first.
  static constexpr size_t MaxBitmaps = 16;

  xcb_cursor_t Upload(const CursorImage& image);
  xcb_cursor_t FromCursorFont(SystemCursor cursor);

  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  const X11Resources* resources = nullptr;
  xcb_render_pictformat_t argbFormat = 0; // 0 without RENDER
  std::vector<std::pair<CursorBitmap, xcb_cursor_t>> bitmaps;
  std::array<xcb_cursor_t, 2> system = {}; // by SystemCursor
};
