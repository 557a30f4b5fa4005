/*
 * Turns cursor images into X cursors and caches the ids, system cursors in an array and bitmaps in
 * a short list. Both forms of Of look in their cache first and otherwise build an image for
 * Upload, which makes the server-side cursor; a system cursor that gets none falls back to the
 * core font. The cached ids belong to this class and are freed by Forget, which Close calls too.
 * Since they are made for the scale, theme and size of their moment, Forget has to run when those
 * change.
 */
#include "X11Cursors.h"

#include <X11/Xcursor/Xcursor.h>
#include <xcb/xcb_renderutil.h>

#include <algorithm>
#include <cstring>

#include "CursorImage.h"

namespace {

// The two places a system cursor can come from: a name to look up in the theme, and a glyph for
// when that yields nothing. Rows are indexed by the value of SystemCursor, so their order must
// match it.
struct ThemeCursor {
  const char* name;
  uint16 fontGlyph; // in the core cursor font, its mask the glyph after
};

// By SystemCursor.
constexpr ThemeCursor ThemeCursors[] = {{"left_ptr", 68}, {"hand2", 60}};

} // namespace

// Keeps a pointer to the resources, which must therefore outlive the use of this object up to
// Close. The format is reset first, so that an early return leaves 0 and Upload refuses.
void X11Cursors::Open(xcb_connection_t* newConnection, const xcb_screen_t* newScreen,
                      const X11Resources& newResources)
{
  connection = newConnection;
  screen = newScreen;
  resources = &newResources;
  argbFormat = 0;
  // RENDER requests may go out only when the extension is present; XCB shuts the connection down
  // otherwise.
  const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection, &xcb_render_id);
  if (render == nullptr || !render->present)
    return;
  // Kept by the library for the connection's life.
  const xcb_render_query_pict_formats_reply_t* formats = xcb_render_util_query_formats(connection);
  if (const xcb_render_pictforminfo_t* argb =
          formats != nullptr ? xcb_render_util_find_standard_format(formats, XCB_PICT_STANDARD_ARGB_32)
                             : nullptr)
    argbFormat = argb->id;
}

// Forget needs the connection, so it runs before the pointers are cleared. On a second call the
// caches are empty and nothing is sent.
void X11Cursors::Close()
{
  Forget();
  connection = nullptr;
  screen = nullptr;
  resources = nullptr;
}

void X11Cursors::Forget()
{
  // The server keeps a freed cursor for as long as a window shows it.
  for (auto& [bitmap, made] : bitmaps)
    xcb_free_cursor(connection, made);
  bitmaps.clear();
  for (xcb_cursor_t& made : system) {
    if (made != 0)
      xcb_free_cursor(connection, made);
    // Zero means not made yet, so the next Of builds this cursor anew.
    made = 0;
  }
}

// made refers into the cache, so assigning it stores the result as well. An empty theme name is
// passed as null, which lets Xcursor use its default theme.
xcb_cursor_t X11Cursors::Of(SystemCursor cursor)
{
  xcb_cursor_t& made = system[static_cast<size_t>(cursor)];
  if (made != 0)
    return made;
  const std::string& theme = resources->CursorTheme();
  if (XcursorImage* image = XcursorLibraryLoadImage(ThemeCursors[static_cast<size_t>(cursor)].name,
                                                    theme.empty() ? nullptr : theme.c_str(),
                                                    resources->CursorSize())) {
    CursorImage loaded;
    loaded.width = static_cast<int32>(image->width);
    loaded.height = static_cast<int32>(image->height);
    loaded.hotX = static_cast<int32>(image->xhot);
    loaded.hotY = static_cast<int32>(image->yhot);
    // The pixels belong to image and must be copied before it is destroyed. Both Xcursor and
    // RENDER use ARGB with premultiplied alpha, so no conversion is needed.
    loaded.pixels.assign(image->pixels, image->pixels + std::size_t{image->width} * image->height);
    XcursorImageDestroy(image);
    made = Upload(loaded);
  }
  if (made == 0)
    made = FromCursorFont(cursor);
  return made;
}

xcb_cursor_t X11Cursors::FromCursorFont(SystemCursor cursor)
{
  const xcb_font_t font = xcb_generate_id(connection);
  const char name[] = "cursor";
  xcb_open_font(connection, font, static_cast<uint16>(std::strlen(name)), name);
  // For left_ptr the shape is glyph 68 and its mask glyph 69.
  const uint16 glyph = ThemeCursors[static_cast<size_t>(cursor)].fontGlyph;
  const xcb_cursor_t made = xcb_generate_id(connection);
  // Black on white, as the theme's.
  xcb_create_glyph_cursor(connection, made, font, font, glyph, glyph + 1, 0, 0, 0, 0xffff, 0xffff,
                          0xffff);
  xcb_close_font(connection, font);
  return made;
}

xcb_cursor_t X11Cursors::Of(const CursorBitmap& bitmap)
{
  // A hit does not move its entry, so the list stays in order of making and the front is the
  // oldest.
  auto cached = std::find_if(bitmaps.begin(), bitmaps.end(),
                             [&bitmap](const auto& entry) { return entry.first == bitmap; });
  if (cached != bitmaps.end())
    return cached->second;
  const xcb_cursor_t made = Upload(CursorImage::OfBitmap(bitmap, resources->Scale()));
  // A failure is not cached; the next call tries again.
  if (made == 0)
    return 0;
  if (bitmaps.size() == MaxBitmaps) {
    xcb_free_cursor(connection, bitmaps.front().second);
    bitmaps.erase(bitmaps.begin());
  }
  bitmaps.emplace_back(bitmap, made);
  return made;
}

xcb_cursor_t X11Cursors::Upload(const CursorImage& image)
{
  // The image goes in one request.
  const uint64 bytes = uint64{image.pixels.size()} * 4;
  // The 64 spare bytes cover the request's own fields: a 64 by 64 image counts as 16384 + 64 =
  // 16448 bytes.
  if (argbFormat == 0 || image.width < 1 || image.height < 1 ||
      bytes + 64 > uint64{xcb_get_maximum_request_length(connection)} * 4)
    return 0;
  const auto width = static_cast<uint16>(image.width);
  const auto height = static_cast<uint16>(image.height);
  const xcb_pixmap_t pixmap = xcb_generate_id(connection);
  xcb_create_pixmap(connection, 32, pixmap, screen->root, width, height);
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  // A graphics context works only with drawables of its own depth, so it is made for this 32-bit
  // pixmap and not for the root window.
  xcb_create_gc(connection, gc, pixmap, 0, nullptr);
  xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, height, 0, 0, 0, 32,
                static_cast<uint32>(image.pixels.size() * 4),
                reinterpret_cast<const uint8*>(image.pixels.data()));
  xcb_free_gc(connection, gc);
  const xcb_render_picture_t picture = xcb_generate_id(connection);
  xcb_render_create_picture(connection, picture, pixmap, argbFormat, 0, nullptr);
  const xcb_cursor_t made = xcb_generate_id(connection);
  xcb_render_create_cursor(connection, made, picture, static_cast<uint16>(image.hotX),
                           static_cast<uint16>(image.hotY));
  // The server's cursor does not depend on the picture and pixmap it was made from, so both can go
  // at once.
  xcb_render_free_picture(connection, picture);
  xcb_free_pixmap(connection, pixmap);
  return made;
}
