/*
 * Keeps the program's windows in a table by the program's own id, with a second map leading from X
 * window ids back to it, and turns calls on an id into XCB requests. Open must precede Create,
 * which makes the X window, writes its properties and enters it in the presenter and both maps;
 * Forget undoes those entries. A window's frame is written ahead by Move and Resize and then
 * corrected by Configured with what the server reports. The parent, kept by Reparented, tells
 * whether a window manager has framed the window. No method here flushes, so requests may wait in
 * XCB's buffer.
 */
#include "X11Windows.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <xcb/xcb_icccm.h>

#include "X11Reply.h"

namespace {

// The class of every window: instance and class name, as the desktop entry's
// StartupWMClass names it.
constexpr char WindowClass[] = "vantler\0Vantler";

// X11 keeps a window's position in 16 bits: one beyond stays at the edge.
int16 Position(float coordinate)
{
  // Clamping comes before the cast because converting a float outside the range of int16 is
  // undefined. 40000 becomes 32767, and 10.7 becomes 10.
  return static_cast<int16>(std::clamp(coordinate,
                                       static_cast<float>(std::numeric_limits<int16>::min()),
                                       static_cast<float>(std::numeric_limits<int16>::max())));
}

// The structure events are the ones that report mapping, reparenting, configuring and destruction;
// without them the table would drift from the server's state.
constexpr uint32 WindowEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
    XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
    XCB_EVENT_MASK_FOCUS_CHANGE;

// What the window manager may do with a dialog, and which decorations it
// draws: no minimising or maximising (the Motif hints most managers read).
constexpr uint32 MotifFunctions = 1;
constexpr uint32 MotifDecorations = 2;
// The values up to MotifClose are bits of the functions word, those from MotifBorder on bits of
// the decorations word, so equal numbers do not clash.
constexpr uint32 MotifResize = 2;
constexpr uint32 MotifMove = 4;
constexpr uint32 MotifClose = 32;
constexpr uint32 MotifBorder = 2;
constexpr uint32 MotifResizeHandles = 4;
constexpr uint32 MotifTitle = 8;
constexpr uint32 MotifMenu = 16;

} // namespace

void X11Windows::Open(xcb_connection_t* newConnection, const xcb_screen_t* newScreen,
                      xcb_visualid_t newVisual, uint8 newDepth, xcb_colormap_t newColormap,
                      const X11Atoms& newAtoms)
{
  // The screen is kept as a pointer, not copied, so what it points to has to stay valid until
  // Close.
  connection = newConnection;
  screen = newScreen;
  visual = newVisual;
  depth = newDepth;
  colormap = newColormap;
  atoms = newAtoms;
  // A cursor id belongs to the connection it was made on, so one left from an earlier Open must
  // not reach new windows. The icon is plain pixels and is kept.
  cursor = 0;
}

void X11Windows::Close()
{
  // Destroy erases the entry, which would invalidate a running iterator, so each turn starts again
  // from begin(). The connection is cleared only afterwards, as Destroy still sends requests on
  // it.
  while (!windows.empty())
    Destroy(windows.begin()->first);
  connection = nullptr;
  screen = nullptr;
}

X11Windows::Window* X11Windows::Find(int32 window)
{
  // The pointer stays good while other windows come and go, since an unordered_map does not move
  // its elements, but not past Forget for this window.
  auto found = windows.find(window);
  return found == windows.end() ? nullptr : &found->second;
}

X11Windows::Window* X11Windows::FindX(xcb_window_t xid)
{
  // An unknown xid becomes id 0, which finds nothing as long as no window is created under 0.
  return Find(IdOf(xid));
}

int32 X11Windows::IdOf(xcb_window_t xid) const
{
  auto found = ids.find(xid);
  return found == ids.end() ? 0 : found->second;
}

BRect X11Windows::Frame(int32 window) const
{
  auto found = windows.find(window);
  return found != windows.end() ? found->second.frame : BRect();
}

void X11Windows::SetProperty(xcb_window_t xid, xcb_atom_t property, xcb_atom_t type, uint8 format,
                             uint32 count, const void* data)
{
  // The count is in units of format, not bytes: one 32-bit value is count 1. An earlier value of
  // the property is replaced whole.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xid, property, type, format, count, data);
}

status_t X11Windows::Create(int32 window, const WindowSpec& windowSpec, BString& whyNot)
{
  // Checked before anything is made: emplace would keep the old entry, and the new X window would
  // have none of its own.
  if (Find(window) != nullptr) {
    whyNot = "the window exists already";
    return B_BAD_VALUE;
  }
  Window made;
  made.id = window;
  made.xid = xcb_generate_id(connection);
  made.popup = windowSpec.popup;
  made.resizable = windowSpec.resizable && !windowSpec.popup;
  made.frame = windowSpec.frame;
  // The frame keeps the clamped whole-number position that is sent to the server, so that
  // Configured does not take the server's report of it for a move.
  made.frame.OffsetTo(Position(windowSpec.frame.left), Position(windowSpec.frame.top));
  made.parent = screen->root;

  // No background: the server shows what was there until the frame comes,
  // rather than clearing first and flickering.
  uint32 mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  // The server reads the values in the order of the mask's bits, lowest first, whatever order the
  // mask is written in. Border pixel and colormap are given because a window whose depth or visual
  // differs from the root's cannot inherit them.
  const uint32 values[] = {XCB_BACK_PIXMAP_NONE, 0, made.popup ? 1u : 0u, WindowEvents,
                           colormap != 0 ? colormap : screen->default_colormap};
  // A BRect includes its last pixel, so a frame from 0 to 639 has an IntegerWidth of 639 and makes
  // a window 640 wide. The request is not waited for: an error from the server arrives later, and
  // B_OK does not rule one out.
  xcb_create_window(connection, depth, made.xid, screen->root,
                    static_cast<int16>(made.frame.left), static_cast<int16>(made.frame.top),
                    static_cast<uint16>(made.frame.IntegerWidth() + 1),
                    static_cast<uint16>(made.frame.IntegerHeight() + 1), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask, values);
  // The properties are written while the window is still unmapped, because a window manager reads
  // them when it is first shown.
  SetProperties(made, windowSpec);
  ApplyCursor(made.xid);
  PutIcon(made);
  presenter.Add(window, made.xid, made.frame.IntegerWidth() + 1, made.frame.IntegerHeight() + 1);
  ids[made.xid] = window;
  windows.emplace(window, made);
  return B_OK;
}

void X11Windows::SetProperties(const Window& made, const WindowSpec& windowSpec)
{
  PutTitle(made.xid, windowSpec.title.String());
  // WM_CLASS is two strings, each with its own terminating zero. sizeof counts both zeros, 16
  // bytes in all, where strlen would stop after the first name.
  SetProperty(made.xid, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof WindowClass, WindowClass);
  const uint32 pid = static_cast<uint32>(getpid());
  SetProperty(made.xid, atoms[_NET_WM_PID], XCB_ATOM_CARDINAL, 32, 1, &pid);
  char host[256] = {};
  // A process id means something only together with the host it runs on. The byte held back keeps
  // the name terminated even when it is cut short.
  if (gethostname(host, sizeof host - 1) == 0)
    SetProperty(made.xid, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                static_cast<uint32>(std::strlen(host)), host);
  // With WM_DELETE_WINDOW listed, the window manager asks for a close by message instead of
  // cutting the program's connection.
  const xcb_atom_t protocols[] = {atoms[WM_DELETE_WINDOW], atoms[_NET_WM_PING]};
  SetProperty(made.xid, atoms[WM_PROTOCOLS], XCB_ATOM_ATOM, 32, 2, protocols);

  WindowSpec::Kind kind = windowSpec.kind;
  // A popup of kind Normal or Dialog is typed as a popup menu, which also keeps it out of the
  // dialog hints below.
  if (windowSpec.popup && kind != WindowSpec::Kind::DropdownMenu)
    kind = WindowSpec::Kind::PopupMenu;
  xcb_atom_t type = atoms[_NET_WM_WINDOW_TYPE_NORMAL];
  switch (kind) {
  case WindowSpec::Kind::Normal: break;
  case WindowSpec::Kind::Dialog: type = atoms[_NET_WM_WINDOW_TYPE_DIALOG]; break;
  case WindowSpec::Kind::PopupMenu: type = atoms[_NET_WM_WINDOW_TYPE_POPUP_MENU]; break;
  case WindowSpec::Kind::DropdownMenu: type = atoms[_NET_WM_WINDOW_TYPE_DROPDOWN_MENU]; break;
  }
  SetProperty(made.xid, atoms[_NET_WM_WINDOW_TYPE], XCB_ATOM_ATOM, 32, 1, &type);
  // Writing the state directly works only before the window is mapped; after that the property is
  // the window manager's to change.
  if (windowSpec.modal) {
    const xcb_atom_t modal = atoms[_NET_WM_STATE_MODAL];
    SetProperty(made.xid, atoms[_NET_WM_STATE], XCB_ATOM_ATOM, 32, 1, &modal);
  }
  if (kind == WindowSpec::Kind::Dialog) {
    const uint32 functions = MotifMove | MotifClose | (made.resizable ? MotifResize : 0);
    const uint32 decorations =
        MotifBorder | MotifTitle | MotifMenu | (made.resizable ? MotifResizeHandles : 0);
    // The first word, 3, says that the functions and decorations words both count. A resizable
    // dialog gets 38 and 30, a fixed one 36 and 26.
    const uint32 motif[5] = {MotifFunctions | MotifDecorations, functions, decorations, 0, 0};
    SetProperty(made.xid, atoms[_MOTIF_WM_HINTS], atoms[_MOTIF_WM_HINTS], 32, 5, motif);
  }
  xcb_icccm_wm_hints_t hints = {};
  xcb_icccm_wm_hints_set_input(&hints, 1);
  xcb_icccm_wm_hints_set_normal(&hints);
  xcb_icccm_set_wm_hints(connection, made.xid, &hints);
  SetSizeHints(made);
}

void X11Windows::SetSizeHints(const Window& window)
{
  // The hints are rebuilt from nothing and replace the old ones, so leaving out the minimum and
  // maximum lifts an earlier fixed size. Whoever changes the frame or resizable has to call this
  // again for the window manager to learn of it.
  xcb_size_hints_t hints = {};
  const int32 width = window.frame.IntegerWidth() + 1;
  const int32 height = window.frame.IntegerHeight() + 1;
  // The position is the program's to choose, and it is the content's: the
  // window manager keeps the content there and puts its frame around it.
  xcb_icccm_size_hints_set_position(&hints, 1, static_cast<int32>(window.frame.left),
                                    static_cast<int32>(window.frame.top));
  xcb_icccm_size_hints_set_size(&hints, 1, width, height);
  xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
  // Equal minimum and maximum sizes are how a window manager is told that a window has a fixed
  // size.
  if (!window.resizable) {
    xcb_icccm_size_hints_set_min_size(&hints, width, height);
    xcb_icccm_size_hints_set_max_size(&hints, width, height);
  }
  xcb_icccm_set_wm_normal_hints(connection, window.xid, &hints);
}

void X11Windows::PutIcon(const Window& window)
{
  if (window.popup)
    return;
  // An empty icon removes the property, so that windows which already carry one lose it too.
  if (icon.empty())
    xcb_delete_property(connection, window.xid, atoms[_NET_WM_ICON]);
  else
    SetProperty(window.xid, atoms[_NET_WM_ICON], XCB_ATOM_CARDINAL, 32,
                static_cast<uint32>(icon.size()), icon.data());
}

void X11Windows::SetIcon(std::span<const uint32> newIcon)
{
  // The pixels are copied because windows created later take them from here as well.
  icon.assign(newIcon.begin(), newIcon.end());
  for (auto& [id, window] : windows)
    PutIcon(window);
}

void X11Windows::Destroy(int32 window)
{
  Window* gone = Find(window);
  if (gone == nullptr)
    return;
  xcb_destroy_window(connection, gone->xid);
  // The table is cleared at once, without waiting for the server. When its notice of the
  // destruction comes, Vanished no longer knows the xid and returns 0.
  Forget(window, gone->xid);
}

void X11Windows::Forget(int32 window, xcb_window_t xid)
{
  presenter.Remove(window);
  ids.erase(xid);
  windows.erase(window);
}

void X11Windows::Show(int32 window)
{
  // The keyboard focus is not set here but in Mapped, since the server refuses to focus a window
  // that is not yet viewable.
  Window* shown = Find(window);
  if (shown != nullptr)
    xcb_map_window(connection, shown->xid);
}

void X11Windows::Hide(int32 window)
{
  Window* hidden = Find(window);
  if (hidden != nullptr)
    xcb_unmap_window(connection, hidden->xid);
}

void X11Windows::SetOwner(int32 window, int32 owner)
{
  const Window* owned = Find(window);
  const Window* owning = Find(owner);
  // A window is never made its own owner, and both must be in the table.
  if (owned != nullptr && owning != nullptr && owned != owning)
    SetProperty(owned->xid, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owning->xid);
}

void X11Windows::Raise(int32 window)
{
  if (const Window* raised = Find(window)) {
    // Under a window manager this request is redirected to it, and it decides about the stacking.
    const uint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, raised->xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
}

void X11Windows::Focus(int32 window, xcb_timestamp_t time)
{
  // If the window stops being viewable, the focus goes to its parent. The server ignores a time
  // older than the last focus change, so a late call cannot take the focus back.
  if (const Window* focused = Find(window); focused != nullptr && !focused->popup)
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, focused->xid, time);
}

bool X11Windows::GrabPointer(int32 window)
{
  // Window 0 releases the grab, and this always reports success.
  if (window == 0) {
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    return true;
  }
  const Window* holder = Find(window);
  if (holder == nullptr)
    return false;
  // Our own windows keep their events; the grab only adds the rest. Asked
  // and answered at once: the menu cannot stay open without it.
  constexpr uint16 pointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION;
  // Waiting for the reply also sends what is still buffered, so a Show queued earlier reaches the
  // server before the grab. That matters, as a window that is not viewable cannot hold one.
  const X11Reply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
      connection,
      xcb_grab_pointer(connection, 1, holder->xid, pointerEvents, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
      nullptr));
  // A refusal, such as another client's grab, is a proper reply with a different status, so a
  // reply alone does not mean success.
  return reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void X11Windows::SetTitle(int32 window, const char* title)
{
  const Window* titled = Find(window);
  if (titled != nullptr && title != nullptr)
    PutTitle(titled->xid, title);
}

void X11Windows::PutTitle(xcb_window_t xid, const char* title)
{
  // The length is in bytes, not characters, and leaves out the terminating zero, which these
  // properties do not need.
  const uint32 length = static_cast<uint32>(std::strlen(title));
  SetProperty(xid, atoms[_NET_WM_NAME], atoms[UTF8_STRING], 8, length, title);
  // The old property is Latin-1 text; where the title is not ASCII, UTF-8
  // says so, as window managers understand.
  const bool ascii = std::all_of(title, title + length, [](char c) { return (c & 0x80) == 0; });
  SetProperty(xid, XCB_ATOM_WM_NAME, ascii ? xcb_atom_t{XCB_ATOM_STRING} : atoms[UTF8_STRING], 8,
              length, title);
}

void X11Windows::Move(int32 window, BPoint screenLeftTop)
{
  Window* moved = Find(window);
  if (moved == nullptr)
    return;
  // The frame takes the new place before the server answers, so a report of that same place does
  // not count as a move.
  moved->frame.OffsetTo(Position(screenLeftTop.x), Position(screenLeftTop.y));
  SetSizeHints(*moved);
  const int32 values[] = {static_cast<int32>(moved->frame.left), static_cast<int32>(moved->frame.top)};
  xcb_configure_window(connection, moved->xid, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

void X11Windows::Resize(int32 window, int32 width, int32 height)
{
  Window* resized = Find(window);
  if (resized == nullptr)
    return;
  resized->askedWidth = width;
  resized->askedHeight = height;
  // The right and bottom edges are inclusive: left 100 and width 400 give right 499.
  resized->frame.right = resized->frame.left + width - 1;
  resized->frame.bottom = resized->frame.top + height - 1;
  presenter.Resize(window, width, height);
  // The hints of a fixed window still pin the old size. They are renewed before the request, or
  // the window manager could hold the window to them.
  if (!resized->resizable)
    SetSizeHints(*resized);
  const uint32 values[] = {static_cast<uint32>(width), static_cast<uint32>(height)};
  xcb_configure_window(connection, resized->xid, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
}

void X11Windows::SetResizable(int32 window, bool resizable)
{
  Window* changed = Find(window);
  // Popups stay as Create made them, not resizable.
  if (changed == nullptr || changed->popup)
    return;
  changed->resizable = resizable;
  SetSizeHints(*changed);
}

void X11Windows::Activate(int32 window, xcb_timestamp_t time)
{
  const Window* activated = Find(window);
  if (activated == nullptr || activated->popup)
    return;
  // A window the window manager minimised comes back when it is mapped
  // again; one that is shown takes no notice.
  xcb_map_window(connection, activated->xid);
  // A window manager raises and focuses on request (source 1: an
  // application); without one, the window does both itself.
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = activated->xid;
  request.type = atoms[_NET_ACTIVE_WINDOW];
  request.data.data32[0] = 1;
  request.data.data32[1] = time;
  // The message goes to the root with the substructure masks because that is where a window
  // manager listens; the window itself is named inside it.
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  // A parent that is still the root means no window manager has framed the window.
  if (activated->parent == screen->root) {
    Raise(window);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, activated->xid, XCB_CURRENT_TIME);
  }
}

void X11Windows::ApplyCursor(xcb_window_t xid)
{
  // Cursor 0 is XCB's none: the window then shows its parent's cursor.
  xcb_change_window_attributes(connection, xid, XCB_CW_CURSOR, &cursor);
}

void X11Windows::SetCursor(xcb_cursor_t shown)
{
  // The cursor is stored as well as applied, so that Create can give it to later windows.
  cursor = shown;
  for (auto& [id, window] : windows)
    ApplyCursor(window.xid);
}

void X11Windows::Mapped(xcb_window_t xid)
{
  // With no window manager to give it (none has taken the window into a
  // frame), a window shown gets the keyboard focus itself; menus never.
  if (const Window* shown = FindX(xid);
      shown != nullptr && !shown->popup && shown->parent == screen->root)
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, shown->xid, XCB_CURRENT_TIME);
}

int32 X11Windows::Vanished(xcb_window_t xid)
{
  const int32 window = IdOf(xid);
  // The X window is already gone, so only the table entries go; a destroy request would just bring
  // an error.
  if (window != 0)
    Forget(window, xid);
  return window;
}

void X11Windows::Reparented(xcb_window_t xid, xcb_window_t parent)
{
  // The parent can become the root again, for instance when a window manager exits, and the window
  // then takes the focus itself once more.
  if (Window* known = FindX(xid))
    known->parent = parent;
}

void X11Windows::Configured(Window& window, BPoint leftTop, int32 width, int32 height,
                            bool& moved, bool& resized)
{
  // Both comparisons need the old frame, so they come before it is overwritten.
  moved = leftTop != window.frame.LeftTop();
  resized = width != window.frame.IntegerWidth() + 1 || height != window.frame.IntegerHeight() + 1;
  // Comparing with the frame alone is not enough. After Resize to 400 and then 500 wide, the
  // report of 400 sets the frame back; the report of 500 then differs from it, yet matches the
  // asked size and is not passed on as a change.
  if (width == window.askedWidth && height == window.askedHeight) {
    window.askedWidth = window.askedHeight = 0;
    resized = false;
  }
  window.frame = BRect(leftTop.x, leftTop.y, leftTop.x + width - 1, leftTop.y + height - 1);
  presenter.Resize(window.id, width, height);
}
