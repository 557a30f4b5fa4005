/*
 * Runs windows on an X server through XCB and turns what the server sends back into BackendEvents
 * for a Listener. Open connects, checks the visual and readies the helpers before windows can be
 * made; WaitForEvents then sleeps on the X socket and an eventfd and hands each event to Handle,
 * which offers it to the keyboard, clipboard and drag before its own cases. Window calls demand
 * the display thread, while Present and Wake also work from other threads. presentLock guards what
 * those threads share: the window table, the frames, the attached segments and the put still being
 * read. Present uses shared memory where it can and sends rows otherwise, and FrameRead tells when
 * a shared frame is free again.
 */
#include "X11Backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <xcb/shm.h>
#include <xcb/xcb_icccm.h>

namespace {

// A name's place here is the index of its atom in atoms, so the order must match the constants
// used as indexes, such as atoms[_NET_WM_PID]. A name added or moved on one side alone would shift
// the atoms after it.
constexpr const char* AtomNames[] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_CLIENT_MACHINE",
    "UTF8_STRING",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_PING",
    "_NET_WM_ICON",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_STATE",
    "_NET_WM_STATE_MODAL",
    "_MOTIF_WM_HINTS",
    "_NET_ACTIVE_WINDOW",
};

// While a frame is being read, the longest the display thread sleeps
// without looking at XCB's queue: another thread's write may have read the
// completion into it, and the socket then stays quiet.
constexpr bigtime_t ReadCheckInterval = 50000;
// Presses of one button this close in time and place count as one click more.
constexpr xcb_timestamp_t DoubleClickMilliseconds = 500;
// In pixels, measured along x and y separately and inclusive: a press 4 right and 4 below the last
// one still counts, one 5 to the right does not.
constexpr float DoubleClickDistance = 4;
// The class of every window: instance and class name, as the desktop entry's
// StartupWMClass names it.
constexpr char WindowClass[] = "vantler\0Vantler";

// StructureNotify brings the configure, map and reparent events that keep a window's frame and
// parent current. Client messages such as WM_DELETE_WINDOW arrive without being selected.
constexpr uint32 WindowEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
    XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
    XCB_EVENT_MASK_FOCUS_CHANGE;

// What the window manager may do with a dialog, and which decorations it
// draws: no minimising or maximising (the Motif hints most managers read).
constexpr uint32 MotifFunctions = 1;
// This flag and the one before go into the first word of the hint and say which of the following
// words count.
constexpr uint32 MotifDecorations = 2;
// Bits of the functions word, what the user may do.
constexpr uint32 MotifResize = 2;
constexpr uint32 MotifMove = 4;
constexpr uint32 MotifClose = 32;
// Bits of the decorations word, what is drawn. It is a separate word, so 2 means the border here
// and resizing among the functions.
constexpr uint32 MotifBorder = 2;
constexpr uint32 MotifResizeHandles = 4;
constexpr uint32 MotifTitle = 8;
constexpr uint32 MotifMenu = 16;

// X numbers the middle button 2 and the right one 3, hence the crossed order. Any other button
// gives 0, which HandleButton takes as a press to drop.
int32 ButtonBit(uint8 button)
{
  switch (button) {
  case XCB_BUTTON_INDEX_1: return InputEvent::PrimaryButton;
  case XCB_BUTTON_INDEX_2: return InputEvent::TertiaryButton;
  case XCB_BUTTON_INDEX_3: return InputEvent::SecondaryButton;
  default: return 0;
  }
}

// Reads the state word of a pointer event. X reports there the buttons as they were just before
// the event, so HandleButton must still add or remove the button the event is about.
int32 Buttons(uint16 state)
{
  return ((state & XCB_BUTTON_MASK_1) != 0 ? InputEvent::PrimaryButton : 0) |
         ((state & XCB_BUTTON_MASK_2) != 0 ? InputEvent::TertiaryButton : 0) |
         ((state & XCB_BUTTON_MASK_3) != 0 ? InputEvent::SecondaryButton : 0);
}

// Control sets two bits, ControlKey and CommandKey, so code testing for either sees it: Shift with
// Control gives ShiftKey, ControlKey and CommandKey together.
int32 Modifiers(uint16 state)
{
  int32 modifiers = 0;
  if ((state & XCB_MOD_MASK_SHIFT) != 0)
    modifiers |= InputEvent::ShiftKey;
  if ((state & XCB_MOD_MASK_CONTROL) != 0)
    modifiers |= InputEvent::ControlKey | InputEvent::CommandKey;
  if ((state & XCB_MOD_MASK_1) != 0)
    modifiers |= InputEvent::OptionKey;
  if ((state & XCB_MOD_MASK_LOCK) != 0)
    modifiers |= InputEvent::CapsLock;
  return modifiers;
}

// A visual of 24 bits of 0x00RRGGBB in 32-bit pixels, the frame's layout.
bool FindVisual(const xcb_setup_t* setup, const xcb_screen_t* screen, xcb_visualid_t& visual,
                uint8& depth)
{
  // Depth 24 does not settle how pixels are stored, so the pixmap formats are asked: they must
  // take 4 bytes each, as PresentInPieces assumes. With the low byte first, 0x00RRGGBB lies in
  // memory as BB GG RR 00, and rows can be copied as they are.
  bool packed = false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0;
       xcb_format_next(&formats))
    packed = packed || (formats.data->depth == 24 && formats.data->bits_per_pixel == 32);
  if (!packed || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
    return false;
  // The masks must match exactly; a visual with red and blue exchanged has the same depth but
  // would show wrong colours.
  auto fits = [](const xcb_visualtype_t& type) {
    return type._class == XCB_VISUAL_CLASS_TRUE_COLOR && type.red_mask == 0xff0000 &&
           type.green_mask == 0xff00 && type.blue_mask == 0xff;
  };
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem != 0;
       xcb_depth_next(&depths)) {
    if (depths.data->depth != 24)
      continue;
    for (auto types = xcb_depth_visuals_iterator(depths.data); types.rem != 0;
         xcb_visualtype_next(&types)) {
      // The root's own visual first: it needs no colormap of its own.
      if (fits(*types.data) && (types.data->visual_id == screen->root_visual || visual == 0)) {
        // The caller must pass visual as 0, since 0 means none found yet. The first fitting visual
        // is kept, and the root's replaces it if it turns up later.
        visual = types.data->visual_id;
        depth = 24;
      }
    }
  }
  return visual != 0;
}

// Whether the connection is a local socket, over which memory files pass.
bool IsLocal(int descriptor)
{
  // A connection over TCP has another address family and gives false, as does a failing
  // getsockname; frames then travel as rows through the connection.
  sockaddr_storage address = {};
  socklen_t length = sizeof address;
  return getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

// Words for an XCB connection error, used when Open fails and when a running display is lost.
// Codes without a case of their own share the general text.
const char* ConnectionError(int error)
{
  switch (error) {
  case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an extension is missing";
  case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
  case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request was too long";
  case XCB_CONN_CLOSED_PARSE_ERR: return "the display name cannot be parsed";
  case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display has no such screen";
  case XCB_CONN_CLOSED_FDPASSING_FAILED: return "passing a memory file failed";
  default: return "the connection to the X server was closed";
  }
}

// Whole pixels of a rectangle clipped to width by height; false when
// nothing is left.
bool Clip(const BRect& rect, int32 width, int32 height, int32& left, int32& top, int32& right,
          int32& bottom)
{
  // The edges are inclusive, so the last column is width - 1. Clipped to 640 by 480, a rectangle
  // from (-3, 5) to (700, 20) becomes 0, 5, 639, 20; one that starts at x = 640 gives left 640 and
  // right 639, and so false. The outputs are written in either case.
  left = std::max(0, static_cast<int32>(rect.left));
  top = std::max(0, static_cast<int32>(rect.top));
  right = std::min(width - 1, static_cast<int32>(rect.right));
  bottom = std::min(height - 1, static_cast<int32>(rect.bottom));
  return left <= right && top <= bottom;
}

} // namespace

// The object is returned unconnected; its Open makes the connection and can fail.
std::unique_ptr<DisplayBackend> MakeDisplayBackend()
{
  return std::make_unique<X11Backend>();
}

X11Backend::~X11Backend()
{
  // Close demands the display thread, so it is called from here just when this is that thread. A
  // failed Open leaves connection null, and there is nothing to close.
  if (connection != nullptr && displayThread.IsCurrent())
    Close();
}

// Each failure undoes the steps before it and sets connection back to null, so that the destructor
// does not close a display that never opened. whyNot then holds a sentence for the user.
status_t X11Backend::Open(BString& whyNot)
{
  int screenNumber = 0;
  connection = xcb_connect(nullptr, &screenNumber);
  // xcb_connect returns an object even when it fails; the error has to be asked for, and the
  // object still has to be given to xcb_disconnect.
  if (int error = xcb_connection_has_error(connection); error != 0) {
    const char* name = std::getenv("DISPLAY");
    whyNot = "cannot open a display: ";
    if (name == nullptr || *name == '\0')
      whyNot << "DISPLAY is not set";
    else if (error == XCB_CONN_ERROR)
      whyNot << "cannot connect to the X server '" << name << "'";
    else
      whyNot << ConnectionError(error) << " ('" << name << "')";
    xcb_disconnect(connection);
    connection = nullptr;
    return B_ERROR;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection);
  // The screen number comes from the display name: for ":0.1" it is 1, and the loop steps once
  // past the first root.
  auto roots = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && roots.rem != 0; ++i)
    xcb_screen_next(&roots);
  screen = roots.data;
  // FindVisual takes 0 as none found yet, so a value left from an earlier Open must go first.
  visual = 0;
  if (screen == nullptr || !FindVisual(setup, screen, visual, depth)) {
    whyNot = "cannot open a display: it has no 24-bit true colour visual in 32-bit pixels";
    xcb_disconnect(connection);
    connection = nullptr;
    return B_ERROR;
  }
  if (!keyboard.Open(connection, whyNot)) {
    whyNot.Prepend("cannot open a display: ");
    xcb_disconnect(connection);
    connection = nullptr;
    return B_ERROR;
  }
  // Non-blocking, so that neither Wake nor the read in WaitForEvents can hang on the counter.
  wakeFile = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFile < 0) {
    whyNot = "cannot open a display: no eventfd: ";
    whyNot << std::strerror(errno);
    keyboard.Close();
    xcb_disconnect(connection);
    connection = nullptr;
    return B_ERROR;
  }
  // Recorded after the last step that can fail: from here on the thread that called Open is the
  // display thread, until Close forgets it.
  displayThread.Record();
  lost = false;
  InternAtoms();

  // A window whose visual differs from the root's needs a colormap made for that visual, or the
  // server refuses to create it. With the root's visual, colormap stays 0 and CreateWindow takes
  // the screen's default.
  colormap = 0;
  if (visual != screen->root_visual) {
    colormap = xcb_generate_id(connection);
    xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
  }
  // The graphics context needs a drawable of the right depth, so it waits for the first window; 0
  // means not made yet.
  gc = 0;
  // The server gives the limit in units of four bytes.
  maxRequestBytes = xcb_get_maximum_request_length(connection) * 4;

  sharedMemory = false;
  shmEventBase = 0;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
  // The memory is passed as a file descriptor, which works over a local socket alone; for a remote
  // server the extension may be present and still be of no use.
  if (shm != nullptr && shm->present && IsLocal(xcb_get_file_descriptor(connection))) {
    shmEventBase = shm->first_event;
    shmOpcode = shm->major_opcode;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    // Memory files are attached from version 1.2 on.
    sharedMemory = version != nullptr && (version->major_version > 1 ||
                                          (version->major_version == 1 && version->minor_version >= 2));
    // The reply is null when the request failed, and free accepts that.
    std::free(version);
  }
  // The helpers use the same connection and come after the checks, so the failure paths above need
  // not close them.
  cursors.Open(connection, screen);
  clipboard.Open(connection, screen);
  drag.Open(connection, screen, screenNumber);
  lastInputTime = XCB_CURRENT_TIME;
  heldButtons = 0;
  clicks = 0;
  focused = grabbing = 0;
  cursor = 0;
  // Requests are buffered by XCB; this sends those made so far without waiting for the first
  // WaitForEvents.
  xcb_flush(connection);
  return B_OK;
}

void X11Backend::Close()
{
  // The helpers and windows are closed while the connection still stands, since their closing may
  // send requests. The colormap and graphics context are not freed one by one: the server drops
  // them with the connection, and Open resets both.
  displayThread.Require("Close");
  drag.Close();
  // A clipboard manager may take over what we offered.
  clipboard.Close();
  // DestroyWindow erases the entry, so the loop takes the first window anew each time instead of
  // holding an iterator.
  while (!windows.empty())
    DestroyWindow(windows.begin()->first);
  cursors.Close();
  shownOrder.clear();
  errorsLogged.clear();
  keyboard.Close();
  xcb_disconnect(connection);
  connection = nullptr;
  screen = nullptr;
  close(wakeFile);
  wakeFile = -1;
  displayThread.Forget();
}

// Sends all the requests before it waits for the first reply, so the list costs about one round
// trip instead of one for each name. Replies are collected in the order of the requests, and a
// missing one leaves XCB_ATOM_NONE.
void X11Backend::InternAtoms()
{
  std::array<xcb_intern_atom_cookie_t, AtomCount> cookies;
  for (size_t i = 0; i < AtomCount; ++i)
    cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16>(std::strlen(AtomNames[i])),
                                 AtomNames[i]);
  for (size_t i = 0; i < AtomCount; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
    atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
  }
}

BRect X11Backend::ScreenFrame()
{
  displayThread.Require("ScreenFrame");
  // BRect edges are inclusive: a screen of 1920 by 1080 gives (0, 0, 1919, 1079).
  return BRect(0, 0, screen->width_in_pixels - 1, screen->height_in_pixels - 1);
}

// The pointer is good until the window is erased from the table. A thread other than the display
// thread must hold presentLock for as long as it uses it, as Present does.
X11Backend::Window* X11Backend::Find(int32 window)
{
  auto found = windows.find(window);
  return found == windows.end() ? nullptr : &found->second;
}

X11Backend::Window* X11Backend::FindX(xcb_window_t xid)
{
  // An X window that is not ours has the id 0, which Find then does not find, so callers need just
  // the one null check.
  return Find(IdOf(xid));
}

// 0 stands for no window here and in focused and grabbing, so it cannot serve as the id of a real
// window.
int32 X11Backend::IdOf(xcb_window_t xid)
{
  auto found = ids.find(xid);
  return found == ids.end() ? 0 : found->second;
}

// The window a dialog belongs to: the focused one if it is a shown normal window, otherwise the
// normal window shown last, otherwise 0. Dialogs and menus are passed over, so a dialog opened
// from another dialog still gets the normal window behind them.
int32 X11Backend::FrontWindow() const
{
  auto normal = [this](int32 id) {
    auto found = windows.find(id);
    return found != windows.end() && found->second.shown && !found->second.popup &&
           found->second.kind == WindowSpec::Kind::Normal;
  };
  if (normal(focused))
    return focused;
  auto last = std::find_if(shownOrder.rbegin(), shownOrder.rend(), normal);
  return last != shownOrder.rend() ? *last : 0;
}

// The server gives each client a range of ids, a fixed base with the mask's bits free to choose.
// With base 0x4600000 and mask 0x1fffff, 0x4600012 is ours and 0x2a00007 is another client's.
bool X11Backend::OwnsResource(uint32 resource) const
{
  const xcb_setup_t* setup = xcb_get_setup(connection);
  return (resource & ~setup->resource_id_mask) == setup->resource_id_base;
}

// Replaces the whole value. count is in units of format, not in bytes: a title of 12 bytes passes
// 8 and 12, the five words of the Motif hints pass 32 and 5.
void X11Backend::SetProperty(xcb_window_t xid, xcb_atom_t property, xcb_atom_t type, uint8 format,
                             uint32 count, const void* data)
{
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xid, property, type, format, count, data);
}

status_t X11Backend::CreateWindow(int32 window, const WindowSpec& windowSpec, BString& whyNot)
{
  displayThread.Require("CreateWindow");
  // Read without the lock, which is sound on the display thread: the table changes on this thread
  // alone, and the lock is there for the others that read it.
  if (Find(window) != nullptr) {
    whyNot = "the window exists already";
    return B_BAD_VALUE;
  }
  Window made;
  made.id = window;
  made.xid = xcb_generate_id(connection);
  made.popup = windowSpec.popup;
  made.holdsPointer = windowSpec.popup && windowSpec.holdsPointer;
  made.modal = windowSpec.modal;
  made.resizable = windowSpec.resizable && !windowSpec.popup;
  made.kind = windowSpec.kind;
  // A popup that is not a dropdown menu counts as a popup menu, whatever kind was asked for, so
  // FrontWindow and the window type never see it as a normal window.
  if (made.popup && made.kind != WindowSpec::Kind::DropdownMenu)
    made.kind = WindowSpec::Kind::PopupMenu;
  made.frame = windowSpec.frame;
  // A new window is a child of the root. A reparent event changes this once a window manager puts
  // it in a frame, and ActivateWindow, HandleConfigure and the map event depend on it.
  made.parent = screen->root;

  // No background: the server shows what was there until the frame comes,
  // rather than clearing first and flickering.
  uint32 mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  // The values must stand in the order of the mask's bits, lowest first, not in the order the mask
  // is written. Border pixel and colormap are given even if they look idle: without them the
  // server refuses a window whose visual or depth differs from its parent's. Override redirect
  // keeps the window manager away from popups.
  const uint32 values[] = {XCB_BACK_PIXMAP_NONE, 0, made.popup ? 1u : 0u, WindowEvents,
                           colormap != 0 ? colormap : screen->default_colormap};
  xcb_create_window(connection, depth, made.xid, screen->root,
                    static_cast<int16>(made.frame.left), static_cast<int16>(made.frame.top),
                    static_cast<uint16>(made.frame.IntegerWidth() + 1),
                    static_cast<uint16>(made.frame.IntegerHeight() + 1), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, mask, values);
  // Set before the window is ever mapped, since window managers read type, state and size hints
  // when it appears.
  SetWindowProperties(made, windowSpec);
  ApplyCursor(made.xid);
  PutIcon(made);
  // From here the window becomes visible to Present on other threads, so the context and both
  // tables change under the lock.
  std::scoped_lock guard(presentLock);
  if (gc == 0) {
    // One context serves all windows, as they share a depth, and it outlives the window it was
    // made with. Graphics exposures are turned off because it would otherwise have the server send
    // events for copies.
    gc = xcb_generate_id(connection);
    const uint32 noExposures = 0;
    xcb_create_gc(connection, gc, made.xid, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
  ids[made.xid] = window;
  windows.emplace(window, made);
  return B_OK;
}

void X11Backend::SetWindowProperties(const Window& made, const WindowSpec& windowSpec)
{
  PutTitle(made.xid, windowSpec.title.String());
  // The property is two strings, each with its ending zero, so sizeof is right and strlen would
  // stop after the first: 7 + 1 + 7 + 1 = 16 bytes.
  SetProperty(made.xid, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof WindowClass, WindowClass);
  // The process id means something only together with the host name set below, since windows on
  // one display may come from several machines.
  const uint32 pid = static_cast<uint32>(getpid());
  SetProperty(made.xid, atoms[_NET_WM_PID], XCB_ATOM_CARDINAL, 32, 1, &pid);
  // One byte is held back from gethostname, so a name that is cut short still ends in zero.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    SetProperty(made.xid, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                static_cast<uint32>(std::strlen(host)), host);
  // Without WM_DELETE_WINDOW here a window manager would close a window by cutting the client's
  // connection; with it, it sends the message HandleClientMessage turns into CloseRequested. The
  // ping lets it see whether the program still answers.
  const xcb_atom_t protocols[] = {atoms[WM_DELETE_WINDOW], atoms[_NET_WM_PING]};
  SetProperty(made.xid, atoms[WM_PROTOCOLS], XCB_ATOM_ATOM, 32, 2, protocols);

  xcb_atom_t type = atoms[_NET_WM_WINDOW_TYPE_NORMAL];
  switch (made.kind) {
  case WindowSpec::Kind::Normal: break;
  case WindowSpec::Kind::Dialog: type = atoms[_NET_WM_WINDOW_TYPE_DIALOG]; break;
  case WindowSpec::Kind::PopupMenu: type = atoms[_NET_WM_WINDOW_TYPE_POPUP_MENU]; break;
  case WindowSpec::Kind::DropdownMenu: type = atoms[_NET_WM_WINDOW_TYPE_DROPDOWN_MENU]; break;
  }
  SetProperty(made.xid, atoms[_NET_WM_WINDOW_TYPE], XCB_ATOM_ATOM, 32, 1, &type);
  // The state may be written directly as the window is not mapped yet; for a mapped one the window
  // manager owns this property and has to be asked by message.
  if (made.modal)
    SetProperty(made.xid, atoms[_NET_WM_STATE], XCB_ATOM_ATOM, 32, 1, &atoms[_NET_WM_STATE_MODAL]);
  if (made.kind == WindowSpec::Kind::Dialog) {
    // A fixed dialog gets functions 4 | 32 = 36 and decorations 2 | 8 | 16 = 26; a resizable one
    // gets 38 and 30. Minimising and maximising are left out by not being named.
    const uint32 functions = MotifMove | MotifClose | (made.resizable ? MotifResize : 0);
    const uint32 decorations =
        MotifBorder | MotifTitle | MotifMenu | (made.resizable ? MotifResizeHandles : 0);
    const uint32 motif[5] = {MotifFunctions | MotifDecorations, functions, decorations, 0, 0};
    SetProperty(made.xid, atoms[_MOTIF_WM_HINTS], atoms[_MOTIF_WM_HINTS], 32, 5, motif);
  }
  // Input set to 1 tells the window manager that it may give the window the keyboard focus itself;
  // the normal state asks to start open, not as an icon.
  xcb_icccm_wm_hints_t hints = {};
  xcb_icccm_wm_hints_set_input(&hints, 1);
  xcb_icccm_wm_hints_set_normal(&hints);
  xcb_icccm_set_wm_hints(connection, made.xid, &hints);
  SetSizeHints(made);
}

// Describes the frame as it stands in window, so it must be called after the frame or resizable
// changes. A fixed size is expressed as equal minimum and maximum: 400 by 300 in both leaves the
// user nothing to drag.
void X11Backend::SetSizeHints(const Window& window)
{
  xcb_size_hints_t hints = {};
  const int32 width = window.frame.IntegerWidth() + 1;
  const int32 height = window.frame.IntegerHeight() + 1;
  // The position is the program's to choose, and it is the content's: the
  // window manager keeps the content there and puts its frame around it.
  xcb_icccm_size_hints_set_position(&hints, 1, static_cast<int32>(window.frame.left),
                                    static_cast<int32>(window.frame.top));
  xcb_icccm_size_hints_set_size(&hints, 1, width, height);
  xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
  if (!window.resizable) {
    xcb_icccm_size_hints_set_min_size(&hints, width, height);
    xcb_icccm_size_hints_set_max_size(&hints, width, height);
  }
  xcb_icccm_set_wm_normal_hints(connection, window.xid, &hints);
}

// The icon goes out just as SetIcon got it, so the caller supplies the layout of _NET_WM_ICON:
// width, height, then the pixels, a word each. An empty icon removes the property instead of
// leaving the old one.
void X11Backend::PutIcon(const Window& window)
{
  if (window.popup)
    return;
  if (icon.empty())
    xcb_delete_property(connection, window.xid, atoms[_NET_WM_ICON]);
  else
    SetProperty(window.xid, atoms[_NET_WM_ICON], XCB_ATOM_CARDINAL, 32,
                static_cast<uint32>(icon.size()), icon.data());
}

void X11Backend::SetIcon(std::span<const uint32> newIcon)
{
  displayThread.Require("SetIcon");
  // Kept, so that CreateWindow can give the icon to windows made later.
  icon.assign(newIcon.begin(), newIcon.end());
  for (auto& [id, window] : windows)
    PutIcon(window);
}

void X11Backend::DestroyWindow(int32 window)
{
  displayThread.Require("DestroyWindow");
  Window* gone = Find(window);
  if (gone == nullptr)
    return;
  {
    // Holding the lock makes a Present on another thread either finish before the window goes or
    // find it missing; it cannot be left with a pointer to an erased entry.
    std::scoped_lock guard(presentLock);
    DetachSegment(*gone);
    xcb_destroy_window(connection, gone->xid);
    ids.erase(gone->xid);
    windows.erase(window);
  }
  // Removed before GrabPointerForMenus runs, which looks through shownOrder for the next menu to
  // hold the pointer.
  std::erase(shownOrder, window);
  if (focused == window)
    focused = 0;
  if (grabbing == window)
    GrabPointerForMenus();
}

// The caller holds presentLock. The server works through requests in order, so puts sent earlier
// have read the segment before it is detached. Both fields go to 0, which makes the next shared
// frame attach its memory afresh.
void X11Backend::DetachSegment(Window& window)
{
  if (window.segment != 0)
    xcb_shm_detach(connection, window.segment);
  window.segment = 0;
  window.segmentMemory = 0;
}

void X11Backend::ShowWindow(int32 window)
{
  displayThread.Require("ShowWindow");
  Window* shown = Find(window);
  if (shown == nullptr)
    return;
  // Ties the dialog to its window, so that a window manager keeps it above. This is done on each
  // showing, since the front window may have changed, and before mapping, when the property is
  // read.
  if (shown->kind == WindowSpec::Kind::Dialog || shown->modal) {
    if (const Window* front = Find(FrontWindow()); front != nullptr && front != shown)
      SetProperty(shown->xid, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &front->xid);
  }
  if (shown->popup) {
    // Above every other window, as menus are.
    const uint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, shown->xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  // Must come before the grab below: the server refuses to grab the pointer for a window that is
  // not viewable. A popup bypasses the window manager, so its mapping takes effect at once.
  xcb_map_window(connection, shown->xid);
  shown->shown = true;
  // Showing a window again moves it to the end, the place FrontWindow and GrabPointerForMenus
  // search from; the erase keeps each id in the list once.
  std::erase(shownOrder, window);
  shownOrder.push_back(window);
  if (shown->holdsPointer)
    GrabPointerForMenus();
}

void X11Backend::HideWindow(int32 window)
{
  displayThread.Require("HideWindow");
  Window* hidden = Find(window);
  if (hidden == nullptr)
    return;
  xcb_unmap_window(connection, hidden->xid);
  // The entry and its X window remain, so ShowWindow can bring it back; shownOrder holds shown
  // windows alone.
  hidden->shown = false;
  std::erase(shownOrder, window);
  if (grabbing == window)
    GrabPointerForMenus();
}

// Compares the menu that should hold the pointer with the one that does, so it can be called after
// any change. With menu 5 and its submenu 6 open, 6 holds it; when 6 closes the grab passes to 5,
// and when 5 closes it is released.
void X11Backend::GrabPointerForMenus()
{
  // The topmost open menu that holds the pointer gets every press, also
  // those outside our windows, so that it can close.
  auto holder = std::find_if(shownOrder.rbegin(), shownOrder.rend(), [this](int32 id) {
    const Window* window = Find(id);
    return window != nullptr && window->holdsPointer;
  });
  const int32 wanted = holder != shownOrder.rend() ? *holder : 0;
  if (wanted == grabbing)
    return;
  grabbing = wanted;
  if (wanted == 0) {
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    return;
  }
  // Our own windows keep their events; the grab only adds the rest.
  constexpr uint16 pointerEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION;
  // The reply says whether the grab worked and is not used; without discarding it XCB would keep
  // it in memory forever.
  xcb_discard_reply(connection,
                    xcb_grab_pointer(connection, 1, Find(wanted)->xid, pointerEvents,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                     XCB_CURRENT_TIME)
                        .sequence);
}

void X11Backend::SetTitle(int32 window, const char* title)
{
  displayThread.Require("SetTitle");
  const Window* titled = Find(window);
  if (titled != nullptr && title != nullptr)
    PutTitle(titled->xid, title);
}

// title must not be null; SetTitle filters that out. Writes both the UTF-8 property and the older
// WM_NAME, which some window managers still read.
void X11Backend::PutTitle(xcb_window_t xid, const char* title)
{
  const uint32 length = static_cast<uint32>(std::strlen(title));
  SetProperty(xid, atoms[_NET_WM_NAME], atoms[UTF8_STRING], 8, length, title);
  // The old property is Latin-1 text; where the title is not ASCII, UTF-8
  // says so, as window managers understand.
  const bool ascii = std::all_of(title, title + length, [](char c) { return (c & 0x80) == 0; });
  SetProperty(xid, XCB_ATOM_WM_NAME, ascii ? xcb_atom_t{XCB_ATOM_STRING} : atoms[UTF8_STRING], 8,
              length, title);
}

void X11Backend::MoveWindow(int32 window, BPoint screenLeftTop)
{
  displayThread.Require("MoveWindow");
  Window* moved = Find(window);
  if (moved == nullptr)
    return;
  {
    // This thread alone writes the frame, so it reads it freely; the lock is for writing, as
    // Present on another thread clips to it.
    std::scoped_lock guard(presentLock);
    moved->frame.OffsetTo(screenLeftTop);
  }
  // The hints carry the position too, and go first so that the window manager has them when the
  // move arrives.
  SetSizeHints(*moved);
  const int32 values[] = {static_cast<int32>(screenLeftTop.x), static_cast<int32>(screenLeftTop.y)};
  xcb_configure_window(connection, moved->xid, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

void X11Backend::ResizeWindow(int32 window, int32 width, int32 height)
{
  displayThread.Require("ResizeWindow");
  Window* resized = Find(window);
  if (resized == nullptr)
    return;
  // Remembered so that HandleConfigure can tell the answer to this request from a size the user or
  // window manager chose, and not report it as Resized.
  resized->askedWidth = width;
  resized->askedHeight = height;
  {
    std::scoped_lock guard(presentLock);
    resized->frame.right = resized->frame.left + width - 1;
    resized->frame.bottom = resized->frame.top + height - 1;
  }
  // A fixed window has equal minimum and maximum sizes; unless they change first, a window manager
  // may hold it to the old size.
  if (!resized->resizable)
    SetSizeHints(*resized);
  const uint32 values[] = {static_cast<uint32>(width), static_cast<uint32>(height)};
  xcb_configure_window(connection, resized->xid, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
}

void X11Backend::SetResizable(int32 window, bool resizable)
{
  displayThread.Require("SetResizable");
  Window* changed = Find(window);
  if (changed == nullptr || changed->popup)
    return;
  changed->resizable = resizable;
  SetSizeHints(*changed);
}

void X11Backend::ActivateWindow(int32 window)
{
  displayThread.Require("ActivateWindow");
  const Window* activated = Find(window);
  if (activated == nullptr || activated->popup || !activated->shown)
    return;
  // A window manager raises and focuses on request (source 1: an
  // application); without one, the window does both itself.
  xcb_client_message_event_t request{};
  // The message goes to the root window, where window managers listen, but names our window in its
  // window field.
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = activated->xid;
  request.type = atoms[_NET_ACTIVE_WINDOW];
  request.data.data32[0] = 1;
  request.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  // Still a child of the root, so it looks as though no window manager has framed it.
  if (activated->parent == screen->root) {
    const uint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, activated->xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, activated->xid, XCB_CURRENT_TIME);
  }
}

BRect X11Backend::WindowFrame(int32 window)
{
  displayThread.Require("WindowFrame");
  const Window* known = Find(window);
  return known != nullptr ? known->frame : BRect();
}

// True means the server will still read the frame's memory: it must stay unchanged until FrameRead
// comes for this window. False means the memory is free at once, because the rows were copied,
// nothing was left to draw, the window is gone or the display is lost.
bool X11Backend::Present(int32 window, const FrameView& frame, std::span<const BRect> rects)
{
  std::scoped_lock guard(presentLock);
  Window* target = Find(window);
  if (target == nullptr || lost)
    return false;
  bool read = false;
  // A false from PresentShared has drawn nothing, so sending all the rectangles in pieces does not
  // draw them twice.
  const bool later = sharedMemory && frame.memoryFile >= 0 && PresentShared(*target, frame, rects, read);
  if (!later) {
    PresentInPieces(*target, frame, rects);
    read = true;
  }
  // The display thread flushes in WaitForEvents before it sleeps; a frame from another thread
  // would lie in the buffer until then.
  if (!displayThread.IsCurrent()) {
    xcb_flush(connection);
    // Waiting for a reply, or for room to send many rows, XCB may read
    // events into its queue here; the display thread, waiting on the
    // socket, must look at the queue again.
    if (read)
      Wake();
  }
  return later;
}

// The caller holds presentLock. Returns true when at least one put was sent, with the last one
// asking for a completion event. Sets read when it waited for a reply, which may have pulled
// events into XCB's queue.
bool X11Backend::PresentShared(Window& target, const FrameView& frame, std::span<const BRect> rects,
                               bool& read)
{
  // Frames from the same memory reuse the attached segment, so the round trip below is paid when
  // the memory changes, as after a resize, and not for each frame.
  if (target.segmentMemory != frame.memoryId) {
    read = true;
    DetachSegment(target);
    // XCB closes the descriptor it sends, so it gets a copy and the frame keeps its own. If dup
    // fails, sharedMemory stays on and the next frame tries again.
    const int file = dup(frame.memoryFile);
    if (file < 0)
      return false;
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // Checked once per frame memory: a server that cannot map it (another
    // machine's, a restricted one) gets the rows sent instead from now on.
    // XCB closes the duplicate once it is sent.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment, file, 1));
    if (error != nullptr) {
      std::free(error);
      sharedMemory = false;
      return false;
    }
    target.segment = segment;
    target.segmentMemory = frame.memoryId;
  }
  const int32 width = static_cast<int32>(target.frame.IntegerWidth() + 1);
  const int32 height = static_cast<int32>(target.frame.IntegerHeight() + 1);
  // While a window is being resized its size and the frame's can differ: for a window 800 wide and
  // a frame of 640, columns 0 to 639 are put and the rest waits for a larger frame.
  const int32 shownWidth = std::min(width, frame.width);
  const int32 shownHeight = std::min(height, frame.height);
  // Only the last put asks for a completion: the server does them in order.
  size_t last = rects.size();
  int32 left = 0, top = 0, right = 0, bottom = 0;
  for (size_t i = 0; i < rects.size(); ++i)
    if (Clip(rects[i], shownWidth, shownHeight, left, top, right, bottom))
      last = i;
  // With nothing to draw no completion would ever come, and a caller told to wait for one would
  // wait forever.
  if (last == rects.size())
    return false;
  for (size_t i = 0; i <= last; ++i) {
    if (!Clip(rects[i], shownWidth, shownHeight, left, top, right, bottom))
      continue;
    // The segment holds the whole frame from offset 0, so the total size is the frame's and each
    // rectangle is cut out by its position, the same in source and window.
    const xcb_void_cookie_t put = xcb_shm_put_image(
        connection, target.xid, gc, static_cast<uint16>(frame.width),
        static_cast<uint16>(frame.height), static_cast<uint16>(left), static_cast<uint16>(top),
        static_cast<uint16>(right - left + 1), static_cast<uint16>(bottom - top + 1),
        static_cast<int16>(left), static_cast<int16>(top), depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
        i == last ? 1 : 0, target.segment, 0);
    // Ends as the number of the last put. Its completion clears it in Handle, and an error with
    // the same number clears it in HandleError.
    target.readingSequence = put.sequence;
  }
  return true;
}

// Copies each rectangle's rows together and sends them through the connection, split so that no
// piece asks for more than the smaller of the request limit and 1 MiB, as long as one row fits.
// The caller holds presentLock, which also guards the pieces buffer.
void X11Backend::PresentInPieces(Window& target, const FrameView& frame, std::span<const BRect> rects)
{
  const int32 width = static_cast<int32>(target.frame.IntegerWidth() + 1);
  const int32 height = static_cast<int32>(target.frame.IntegerHeight() + 1);
  const int32 shownWidth = std::min(width, frame.width);
  const int32 shownHeight = std::min(height, frame.height);
  // A put request is 24 bytes before its data.
  constexpr uint32 Header = 24;
  int32 left = 0, top = 0, right = 0, bottom = 0;
  for (const BRect& rect : rects) {
    if (!Clip(rect, shownWidth, shownHeight, left, top, right, bottom))
      continue;
    const uint32 rowBytes = static_cast<uint32>(right - left + 1) * 4;
    // For a rectangle 1920 wide a row is 7680 bytes, and (1048576 - 24) / 7680 gives 136 rows;
    // 1080 rows then take seven pieces of 136 and one of 128. At least one row is sent each time,
    // or the loop below would not advance.
    const int32 rowsPerPiece =
        std::max(1, static_cast<int32>((std::min<uint32>(maxRequestBytes, 1u << 20) - Header) / rowBytes));
    for (int32 y = top; y <= bottom; y += rowsPerPiece) {
      const int32 rows = std::min(rowsPerPiece, bottom - y + 1);
      pieces.resize(static_cast<size_t>(rows) * rowBytes);
      // Rows in the frame are bytesPerRow apart, while the request wants them without gaps, so
      // they are copied one at a time.
      for (int32 row = 0; row < rows; ++row)
        std::memcpy(&pieces[static_cast<size_t>(row) * rowBytes],
                    frame.pixels + static_cast<size_t>(y + row) * frame.bytesPerRow + left * 4, rowBytes);
      // XCB has sent or copied the data when this returns, so the next piece can overwrite the
      // buffer.
      xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target.xid, gc,
                    static_cast<uint16>(right - left + 1), static_cast<uint16>(rows),
                    static_cast<int16>(left), static_cast<int16>(y), 0, depth,
                    static_cast<uint32>(pieces.size()), pieces.data());
    }
  }
}

void X11Backend::ApplyCursor(xcb_window_t xid)
{
  xcb_change_window_attributes(connection, xid, XCB_CW_CURSOR, &cursor);
}

void X11Backend::SetCursor(const CursorBitmap& bitmap)
{
  displayThread.Require("SetCursor");
  ShowCursor(cursors.Of(bitmap));
}

void X11Backend::SetCursor(SystemCursor systemCursor)
{
  displayThread.Require("SetCursor");
  ShowCursor(cursors.Of(systemCursor));
}

void X11Backend::ShowCursor(xcb_cursor_t shown)
{
  // Kept for windows made later, to which CreateWindow applies it.
  cursor = shown;
  for (auto& [id, window] : windows)
    ApplyCursor(window.xid);
}

void X11Backend::SetClipboard(std::shared_ptr<const BString> text)
{
  displayThread.Require("SetClipboard");
  // The time of the last input goes along because X settles who owns a selection by time stamps.
  clipboard.Offer(std::move(text), lastInputTime);
}

void X11Backend::StartDrag(int32 window, const DragOffer& offer, DirectSave save)
{
  displayThread.Require("StartDrag");
  // The press may have ended before the drag was asked for.
  if (heldButtons == 0 || Find(window) == nullptr)
    return;
  drag.Start(offer, std::move(save), lastPointer, lastInputTime);
}

// May be called from any thread. Calls made before the display thread gets to read add up in the
// counter, and that one read clears them all.
void X11Backend::Wake()
{
  const uint64 one = 1;
  // Fails only when the counter is full, and then the display thread wakes.
  [[maybe_unused]] ssize_t written = write(wakeFile, &one, sizeof one);
}

// Sleeps until an event, a Wake or the deadline, whichever is first, then handles what is there.
// Events already waiting are handled without sleeping, and a deadline in the past makes it look
// once and return. The listener is called on this thread, from inside this call.
void X11Backend::WaitForEvents(bigtime_t deadline, Listener& listener)
{
  displayThread.Require("WaitForEvents");
  if (lost)
    return;
  xcb_generic_event_t* event = xcb_poll_for_event(connection);
  if (event == nullptr && xcb_connection_has_error(connection) == 0) {
    // The server cannot answer requests that still lie in our buffer, so they go out before
    // sleeping.
    xcb_flush(connection);
    const bigtime_t now = MonotonicNow();
    if (FrameBeingRead())
      deadline = std::min(deadline, now + ReadCheckInterval);
    deadline = std::min(deadline, drag.Deadline());
    pollfd watched[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wakeFile, POLLIN, 0}};
    // Times are in microseconds. A deadline 2500000 away becomes 2 seconds and 500000000
    // nanoseconds; one already past leaves zero, and one at least INT_MAX seconds away waits
    // without a limit.
    timespec timeout = {};
    timespec* wait = &timeout;
    if (deadline - now >= static_cast<bigtime_t>(INT_MAX) * 1000000)
      wait = nullptr;
    else if (deadline > now)
      timeout = {static_cast<time_t>((deadline - now) / 1000000),
                 static_cast<long>((deadline - now) % 1000000 * 1000)};
    if (ppoll(watched, 2, wait, nullptr) > 0 && (watched[1].revents & POLLIN) != 0) {
      // Reading sets the counter back to 0; otherwise the next ppoll would return at once.
      uint64 count = 0;
      [[maybe_unused]] ssize_t got = read(wakeFile, &count, sizeof count);
    }
    // Polled even when the wait ran out or Wake ended it, since another thread may have put events
    // into the queue while the socket stayed quiet.
    event = xcb_poll_for_event(connection);
  }
  // What is queued now, without reading again: a flood of motion cannot
  // keep the server from its commands and frames.
  while (event != nullptr) {
    Handle(event, listener);
    std::free(event);
    event = xcb_poll_for_queued_event(connection);
  }
  drag.CheckDeadline(MonotonicNow());
  // Checked after the loop, so events that arrived before the connection broke are still
  // delivered.
  if (xcb_connection_has_error(connection) != 0)
    ReportLost(listener);
}

bool X11Backend::FrameBeingRead()
{
  std::scoped_lock guard(presentLock);
  return std::any_of(windows.begin(), windows.end(),
                     [](const auto& entry) { return entry.second.readingSequence != 0; });
}

// Reports the loss once. After that WaitForEvents returns directly and Present draws nothing.
void X11Backend::ReportLost(Listener& listener)
{
  if (lost)
    return;
  lost = true;
  BackendEvent event = MakeEvent(BackendEvent::Kind::DisplayLost, 0);
  event.input.bytes = ConnectionError(xcb_connection_has_error(connection));
  listener.HandleEvent(event);
}

// The modifiers are the keyboard's current ones; handlers of pointer events put the state carried
// by the event over them where they use it.
BackendEvent X11Backend::MakeEvent(BackendEvent::Kind kind, int32 window) const
{
  BackendEvent event;
  event.kind = kind;
  event.window = window;
  event.input.when = MonotonicNow();
  event.input.modifiers = keyboard.Modifiers();
  return event;
}

void X11Backend::Handle(const xcb_generic_event_t* event, Listener& listener)
{
  using Kind = BackendEvent::Kind;
  // The top bit marks events sent by another client with SendEvent; it is removed here so they
  // take the same paths, and HandleConfigure looks at it again.
  const uint8 type = event->response_type & 0x7f;
  if (type == 0) {
    HandleError(reinterpret_cast<const xcb_generic_error_t*>(event), listener);
    return;
  }
  if (shmEventBase != 0 && type == shmEventBase + XCB_SHM_COMPLETION) {
    const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
    // The id is taken out of the lock's scope before the listener is called, so that the listener
    // can answer FrameRead with the next Present, which takes the same lock.
    int32 read = 0;
    {
      std::scoped_lock guard(presentLock);
      if (Window* reading = FindX(done->drawable); reading != nullptr && reading->readingSequence != 0) {
        reading->readingSequence = 0;
        read = reading->id;
      }
    }
    if (read != 0)
      listener.HandleEvent(MakeEvent(Kind::FrameRead, read));
    return;
  }
  // XKB uses a single event code for all its events and tells them apart inside, so this one test
  // catches them.
  if (type == keyboard.EventBase()) {
    keyboard.HandleXkbEvent(event);
    return;
  }
  // Clipboard and drag come before the switch because they take events of kinds handled below,
  // client messages for one; what they accept must not be handled twice.
  if (bool lostClipboard = false; clipboard.Handle(event, &lostClipboard)) {
    if (lostClipboard)
      listener.ClipboardLost();
    return;
  }
  if (drag.Handle(event))
    return;
  switch (type) {
  case XCB_BUTTON_PRESS:
  case XCB_BUTTON_RELEASE:
    HandleButton(reinterpret_cast<const xcb_button_press_event_t*>(event), type == XCB_BUTTON_PRESS,
                 listener);
    return;
  case XCB_MOTION_NOTIFY: {
    const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
    BackendEvent moved = MakeEvent(Kind::MouseMoved, IdOf(motion->event));
    moved.input.screenWhere = BPoint(motion->root_x, motion->root_y);
    // Taken from the event rather than kept by counting, so a release that never reached us is put
    // right by the next motion.
    moved.input.buttons = heldButtons = Buttons(motion->state);
    moved.input.modifiers = Modifiers(motion->state);
    // Both are stored before the listener is called, since it may ask for a drag, and StartDrag
    // uses them.
    lastPointer = moved.input.screenWhere;
    lastInputTime = motion->time;
    drag.Moved(lastPointer, motion->time);
    listener.HandleEvent(moved);
    return;
  }
  case XCB_ENTER_NOTIFY: {
    // Entering tells where the pointer is, when no motion has yet.
    const auto* entered = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
    const BPoint where(entered->root_x, entered->root_y);
    // Other modes come from grabs beginning or ending, such as the one for menus, with the pointer
    // where it was. An unchanged position adds nothing to the last motion.
    if (entered->mode != XCB_NOTIFY_MODE_NORMAL || where == lastPointer)
      return;
    BackendEvent moved = MakeEvent(Kind::MouseMoved, IdOf(entered->event));
    moved.input.screenWhere = lastPointer = where;
    moved.input.buttons = heldButtons = Buttons(entered->state);
    listener.HandleEvent(moved);
    return;
  }
  case XCB_LEAVE_NOTIFY: {
    const auto* left = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
    // An inferior detail means the pointer went into a child of the window and so has not left it.
    if (left->mode != XCB_NOTIFY_MODE_NORMAL || left->detail == XCB_NOTIFY_DETAIL_INFERIOR)
      return;
    BackendEvent leaving = MakeEvent(Kind::MouseLeft, IdOf(left->event));
    leaving.input.screenWhere = BPoint(left->root_x, left->root_y);
    leaving.input.buttons = heldButtons;
    listener.HandleEvent(leaving);
    return;
  }
  case XCB_KEY_PRESS:
  case XCB_KEY_RELEASE:
    HandleKey(reinterpret_cast<const xcb_key_press_event_t*>(event), type == XCB_KEY_PRESS, listener);
    return;
  case XCB_FOCUS_IN:
  case XCB_FOCUS_OUT: {
    const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    // Grabs of the keyboard and the focus moving within the window or
    // following the pointer change nothing.
    if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB ||
        focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->detail == XCB_NOTIFY_DETAIL_INFERIOR)
      return;
    HandleFocus(focus->event, type == XCB_FOCUS_IN, listener);
    return;
  }
  case XCB_EXPOSE: {
    const auto* exposed = reinterpret_cast<const xcb_expose_event_t*>(event);
    // count tells how many more of the series follow: three uncovered parts arrive with 2, 1 and
    // 0, and the listener gets one Exposed for them all.
    if (exposed->count == 0)
      if (int32 id = IdOf(exposed->window); id != 0)
        listener.HandleEvent(MakeEvent(Kind::Exposed, id));
    return;
  }
  case XCB_CONFIGURE_NOTIFY:
    HandleConfigure(reinterpret_cast<const xcb_configure_notify_event_t*>(event), listener);
    return;
  case XCB_MAP_NOTIFY: {
    // With no window manager to give it (none has taken the window into a
    // frame), a window shown gets the keyboard focus itself; menus never.
    const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    if (const Window* shown = FindX(mapped->window);
        shown != nullptr && !shown->popup && shown->parent == screen->root)
      xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, shown->xid, XCB_CURRENT_TIME);
    return;
  }
  case XCB_REPARENT_NOTIFY: {
    const auto* reparented = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
    if (Window* known = FindX(reparented->window))
      known->parent = reparented->parent;
    return;
  }
  case XCB_CLIENT_MESSAGE:
    HandleClientMessage(reinterpret_cast<const xcb_client_message_event_t*>(event), listener);
    return;
  default:
    // Everything else, XDND and other clients' messages among them, is not
    // for us.
    return;
  }
}

// Errors arrive here as events, later than the request that caused them. One that belongs to a put
// stands in for its completion, which will not come, so the window is not left waiting.
void X11Backend::HandleError(const xcb_generic_error_t* error, Listener& listener)
{
  // A put that failed is read no more: its window may draw again.
  int32 read = 0;
  {
    std::scoped_lock guard(presentLock);
    for (auto& [id, window] : windows) {
      if (window.readingSequence != 0 && window.readingSequence == error->full_sequence) {
        window.readingSequence = 0;
        read = id;
      }
    }
  }
  if (read != 0)
    listener.HandleEvent(MakeEvent(BackendEvent::Kind::FrameRead, read));
  // Errors about other clients' windows (one that vanished, or one named
  // in a message that was crafted) are theirs.
  const bool aboutResource = error->error_code == XCB_WINDOW || error->error_code == XCB_PIXMAP ||
                             error->error_code == XCB_CURSOR || error->error_code == XCB_DRAWABLE ||
                             error->error_code == XCB_G_CONTEXT;
  if (aboutResource && !OwnsResource(error->resource_id))
    return;
  // The set keeps pairs of error code and request, and emplace says whether the pair is new, so a
  // fault repeated for each frame prints one line.
  if (!errorsLogged.emplace(error->error_code, error->major_code).second)
    return;
  std::fprintf(stderr, "%s: X error %u for request %u.%u (resource 0x%x); further ones of this kind go unreported\n",
               program_invocation_short_name, error->error_code, error->major_code,
               error->minor_code, error->resource_id);
}

void X11Backend::HandleButton(const xcb_button_press_event_t* event, bool down, Listener& listener)
{
  using Kind = BackendEvent::Kind;
  const int32 window = IdOf(event->event);
  const BPoint where(event->root_x, event->root_y);
  lastPointer = where;
  // Buttons 4 to 7 are the wheel's steps: up, down, left, right.
  if (event->detail >= 4 && event->detail <= 7) {
    if (!down)
      return;
    BackendEvent wheel = MakeEvent(Kind::MouseWheel, window);
    wheel.input.screenWhere = where;
    wheel.input.buttons = heldButtons;
    wheel.input.modifiers = Modifiers(event->state);
    wheel.input.wheelY = event->detail == 4 ? -1.0f : event->detail == 5 ? 1.0f : 0.0f;
    wheel.input.wheelX = event->detail == 6 ? -1.0f : event->detail == 7 ? 1.0f : 0.0f;
    listener.HandleEvent(wheel);
    return;
  }
  const int32 bit = ButtonBit(event->detail);
  if (bit == 0)
    return;
  // The state is from before the event: pressing 3 while 1 is held carries button 1, and the added
  // bit makes it both; releasing 3 carries both, and its bit is taken away.
  heldButtons = down ? Buttons(event->state) | bit : Buttons(event->state) & ~bit;
  lastInputTime = event->time;
  // A drag ends when the last button is up, not at the release of one of several.
  if (!down && heldButtons == 0)
    drag.Released(event->time);
  if (down) {
    // Each press is compared with the one before, not with the first. Presses at 1000, 1300 and
    // 1700 ms count 1, 2, 3; one at 2300 is 600 after the last and starts again at 1. The time
    // stamps are unsigned, so the difference holds when the server's clock wraps.
    const bool again = event->detail == lastButton &&
                       event->time - lastPressTime <= DoubleClickMilliseconds &&
                       std::abs(where.x - lastPressWhere.x) <= DoubleClickDistance &&
                       std::abs(where.y - lastPressWhere.y) <= DoubleClickDistance;
    clicks = again ? clicks + 1 : 1;
    lastButton = event->detail;
    lastPressTime = event->time;
    lastPressWhere = where;
    // A press on a window without the focus gives it the focus, and the
    // press still reaches it.
    if (const Window* pressed = Find(window);
        pressed != nullptr && !pressed->popup && window != focused)
      xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, pressed->xid, event->time);
  }
  BackendEvent pressed = MakeEvent(down ? Kind::MouseDown : Kind::MouseUp, window);
  pressed.input.screenWhere = where;
  pressed.input.buttons = heldButtons;
  pressed.input.modifiers = Modifiers(event->state);
  pressed.input.clicks = down ? clicks : 0;
  listener.HandleEvent(pressed);
}

void X11Backend::HandleKey(const xcb_key_press_event_t* event, bool down, Listener& listener)
{
  BackendEvent key = MakeEvent(down ? BackendEvent::Kind::KeyDown : BackendEvent::Kind::KeyUp,
                               IdOf(event->event));
  // Translated before the drag is asked, because the test for Escape needs the bytes it fills in.
  keyboard.Translate(event->detail, key.input);
  lastInputTime = event->time;
  // Escape ends a drag, and goes no further.
  if (drag.Tracking() && key.input.bytes == "\x1b") {
    if (down)
      drag.Cancel();
    return;
  }
  listener.HandleEvent(key);
}

void X11Backend::HandleFocus(xcb_window_t xid, bool gained, Listener& listener)
{
  const int32 window = IdOf(xid);
  if (window == 0)
    return;
  // Losing clears focused only for the window that holds it, so a late loss from one window cannot
  // undo the focus another has gained.
  if (gained)
    focused = window;
  else if (focused == window)
    focused = 0;
  listener.HandleEvent(MakeEvent(gained ? BackendEvent::Kind::FocusGained : BackendEvent::Kind::FocusLost,
                                 window));
}

// Brings the stored frame in line with the server and reports the differences: Moved for a new
// position, Resized for a size that ResizeWindow did not ask for.
void X11Backend::HandleConfigure(const xcb_configure_notify_event_t* event, Listener& listener)
{
  Window* known = FindX(event->window);
  if (known == nullptr || event->event != event->window)
    return;
  BPoint leftTop(event->x, event->y);
  // Inside a window manager's frame the real event gives the place in the
  // frame; its own (sent) ones give the place on the screen.
  if ((event->response_type & 0x80) == 0 && known->parent != screen->root) {
    // Waits for a reply. If none comes the event is dropped and the frame stays as it was, since
    // the position within the decorations would be wrong on the screen.
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, known->xid, screen->root, 0, 0), nullptr);
    if (place == nullptr)
      return;
    leftTop = BPoint(place->dst_x, place->dst_y);
    std::free(place);
  }
  const int32 width = event->width, height = event->height;
  // Compared before the frame is replaced. After ResizeWindow to 1024 by 768 the frame has that
  // size already, so the matching event reports nothing; if the window manager grants 1000 by 700,
  // Resized carries those numbers.
  const bool moved = leftTop != known->frame.LeftTop();
  const bool resized = width != known->frame.IntegerWidth() + 1 || height != known->frame.IntegerHeight() + 1;
  const bool asked = width == known->askedWidth && height == known->askedHeight;
  // A request is matched once; the same size chosen later by the user is reported again.
  if (asked)
    known->askedWidth = known->askedHeight = 0;
  {
    std::scoped_lock guard(presentLock);
    known->frame = BRect(leftTop.x, leftTop.y, leftTop.x + width - 1, leftTop.y + height - 1);
  }
  if (moved) {
    BackendEvent event = MakeEvent(BackendEvent::Kind::Moved, known->id);
    event.input.screenWhere = leftTop;
    listener.HandleEvent(event);
  }
  if (resized && !asked) {
    BackendEvent event = MakeEvent(BackendEvent::Kind::Resized, known->id);
    event.input.width = width;
    event.input.height = height;
    listener.HandleEvent(event);
  }
}

void X11Backend::HandleClientMessage(const xcb_client_message_event_t* event, Listener& listener)
{
  const Window* target = FindX(event->window);
  if (target == nullptr || event->type != atoms[WM_PROTOCOLS] || event->format != 32)
    return;
  const xcb_atom_t protocol = event->data.data32[0];
  if (protocol == atoms[WM_DELETE_WINDOW]) {
    // The window stays open; whether it is destroyed is up to the listener.
    listener.HandleEvent(MakeEvent(BackendEvent::Kind::CloseRequested, target->id));
  } else if (protocol == atoms[_NET_WM_PING]) {
    // Answered to the root, as the window manager asks.
    xcb_client_message_event_t pong = *event;
    // The answer is the same message with its data untouched, by which the window manager knows
    // the ping and the window, and just its window field changed to the root.
    pong.response_type = XCB_CLIENT_MESSAGE;
    pong.window = screen->root;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&pong));
  }
}
