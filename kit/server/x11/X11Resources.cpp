/*
 * Turns the root window's RESOURCE_MANAGER string and a few environment variables into three
 * cached settings: the scale, the cursor theme and the cursor size. Open and Changed both go
 * through Read, which recomputes all three from scratch, so a resource that was removed falls back
 * to its default. Open has to come first, since the other methods use the connection and root it
 * stores.
 */
#include "X11Resources.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "DesktopScale.h"
#include "X11Reply.h"

namespace {

// More than any desktop writes; a longer list is read up to here.
constexpr uint32 MaxResourceWords = 64 * 1024;

} // namespace

void X11Resources::Open(xcb_connection_t* newConnection, const xcb_screen_t* screen)
{
  connection = newConnection;
  root = screen->root;
  // Our own mask on the root; other clients' masks are theirs.
  const uint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // The event mask is set before the first read: a change made in between then still raises an
  // event instead of being missed.
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
  Read();
}

bool X11Resources::Changed(const xcb_property_notify_event_t* event)
{
  if (event->window != root || event->atom != XCB_ATOM_RESOURCE_MANAGER)
    return false;
  // Read overwrites the fields, so the old values are copied first. Another program may rewrite
  // the property without touching these settings, and that gives false.
  const float oldScale = scale;
  const std::string oldTheme = cursorTheme;
  const int32 oldSize = cursorSize;
  Read();
  return scale != oldScale || cursorTheme != oldTheme || cursorSize != oldSize;
}

void X11Resources::Read()
{
  // The length counts four-byte words, so at most 256 KiB come back. A missing property gives a
  // reply with format 0 and leaves resources empty. The view points into the reply's memory, so
  // reply must outlive its uses.
  const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0,
                       MaxResourceWords),
      nullptr));
  std::string_view resources;
  if (reply != nullptr && reply->format == 8)
    resources = std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  scale = DesktopScale({std::getenv("VANTLER_SCALE"), std::getenv("GDK_SCALE"), resources});

  cursorTheme = ResourceValue(resources, "Xcursor.theme");
  // The environment's theme only fills in when the resources name none.
  if (const char* theme = std::getenv("XCURSOR_THEME"); cursorTheme.empty() && theme != nullptr)
    cursorTheme = theme;
  const std::string_view size = ResourceValue(resources, "Xcursor.size");
  int32 named = 0;
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), named);
  // Beyond any theme's largest image, an X server's cursor limit.
  const bool valid = error == std::errc() && end == size.data() + size.size() && named > 0 &&
                     named <= 256;
  // The whole text must be a number from 1 to 256: "48" gives 48, while "48px", "0" or "300" fall
  // back to the scaled default, 36 at scale 1.5. The scale must already be set here.
  cursorSize = valid ? named : static_cast<int32>(std::lround(24 * scale));
}
