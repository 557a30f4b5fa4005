/*
 * Turns the kit's cursor requests into X cursor ids on one connection, building an id on the first
 * request and handing back the stored one afterwards. The system cursors come from the theme
 * context that Open sets up. The bitmaps are drawn into pixmaps here and found again by comparing
 * whole bitmaps. Open has to run before a bitmap is asked for, as the connection and screen are
 * used unchecked. Close frees what is stored and resets the object.
 */
#include "X11Cursors.h"

#include <algorithm>

#include <xcb/xcb_cursor.h>

namespace {

uint8 Reversed(uint8 byte)
{
  // Swaps the nibbles, then the pairs, then the neighbours: 0x01 becomes 0x10, 0x40 and at last
  // 0x80.
  byte = static_cast<uint8>((byte & 0xf0) >> 4 | (byte & 0x0f) << 4);
  byte = static_cast<uint8>((byte & 0xcc) >> 2 | (byte & 0x33) << 2);
  return static_cast<uint8>((byte & 0xaa) >> 1 | (byte & 0x55) << 1);
}

} // namespace

void X11Cursors::Open(xcb_connection_t* newConnection, const xcb_screen_t* newScreen)
{
  connection = newConnection;
  screen = newScreen;
  if (xcb_cursor_context_new(connection, const_cast<xcb_screen_t*>(screen), &theme) < 0)
    theme = nullptr;
}

void X11Cursors::Close()
{
  // The server keeps a freed cursor for as long as a window shows it.
  for (auto& [bitmap, made] : bitmaps)
    xcb_free_cursor(connection, made);
  bitmaps.clear();
  for (xcb_cursor_t& made : system) {
    if (made != 0)
      xcb_free_cursor(connection, made);
    // Zeroed so that a later Open loads the cursor afresh instead of handing out a freed id.
    made = 0;
  }
  if (theme != nullptr)
    xcb_cursor_context_free(theme);
  theme = nullptr;
  connection = nullptr;
  screen = nullptr;
}

xcb_cursor_t X11Cursors::Of(SystemCursor cursor)
{
  // A reference into the array, so that a load is stored at once. A failed load leaves 0 there,
  // and the next call tries again.
  xcb_cursor_t& made = system[static_cast<size_t>(cursor)];
  // The theme's names, with the core cursor font's as the fallback.
  if (made == 0 && theme != nullptr)
    made = xcb_cursor_load_cursor(theme, cursor == SystemCursor::Hand ? "hand2" : "left_ptr");
  return made;
}

xcb_cursor_t X11Cursors::Of(const CursorBitmap& bitmap)
{
  auto cached = std::find_if(bitmaps.begin(), bitmaps.end(),
                             [&bitmap](const auto& entry) { return entry.first == bitmap; });
  if (cached != bitmaps.end())
    return cached->second;

  // Two 1-bit pixmaps in the server's bitmap layout, rows padded to its
  // scanline unit and bits in its order: the shape, and what is black in it.
  const xcb_setup_t* setup = xcb_get_setup(connection);
  // Bytes in a row: a unit of 32 bits gives 4, while one of 8 gives 1, raised to 2 because 16
  // pixels need two bytes.
  const size_t pad = std::max<size_t>(setup->bitmap_format_scanline_pad / 8, 2);
  const bool leastFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
  std::vector<uint8> black(16 * pad), shape(16 * pad);
  for (size_t row = 0; row < 16; ++row) {
    for (size_t column = 0; column < 2; ++column) {
      const size_t from = row * 2 + column;
      // Image bits outside the mask are dropped, so black lies only within the shape.
      const uint8 image = bitmap.image[from] & bitmap.mask[from];
      black[row * pad + column] = leastFirst ? Reversed(image) : image;
      shape[row * pad + column] = leastFirst ? Reversed(bitmap.mask[from]) : bitmap.mask[from];
    }
  }
  const xcb_pixmap_t blackPixmap = xcb_generate_id(connection);
  const xcb_pixmap_t shapePixmap = xcb_generate_id(connection);
  xcb_create_pixmap(connection, 1, blackPixmap, screen->root, 16, 16);
  xcb_create_pixmap(connection, 1, shapePixmap, screen->root, 16, 16);
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  // A graphics context serves any drawable of the same root and depth, so this one fills both
  // pixmaps.
  xcb_create_gc(connection, gc, blackPixmap, 0, nullptr);
  xcb_put_image(connection, XCB_IMAGE_FORMAT_XY_PIXMAP, blackPixmap, gc, 16, 16, 0, 0, 0, 1,
                static_cast<uint32>(black.size()), black.data());
  xcb_put_image(connection, XCB_IMAGE_FORMAT_XY_PIXMAP, shapePixmap, gc, 16, 16, 0, 0, 0, 1,
                static_cast<uint32>(shape.size()), shape.data());
  xcb_free_gc(connection, gc);
  // Foreground (a source bit of 1) black, background white.
  const xcb_cursor_t made = xcb_generate_id(connection);
  xcb_create_cursor(connection, made, blackPixmap, shapePixmap, 0, 0, 0, 0xffff, 0xffff, 0xffff,
                    static_cast<uint16>(bitmap.hotX), static_cast<uint16>(bitmap.hotY));
  // The pixmaps can go at once: the server needs them only while it makes the cursor.
  xcb_free_pixmap(connection, blackPixmap);
  xcb_free_pixmap(connection, shapePixmap);
  // Entries stand in the order they were made and a hit does not move them, so a cursor in steady
  // use can be the one freed here.
  if (bitmaps.size() == MaxBitmaps) {
    xcb_free_cursor(connection, bitmaps.front().second);
    bitmaps.erase(bitmaps.begin());
  }
  bitmaps.emplace_back(bitmap, made);
  return made;
}
