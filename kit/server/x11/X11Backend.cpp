/*
 * Drives an X server over one xcb connection, with the work split among parts for windows,
 * presenting, cursors, clipboard, drags, keyboard and events. Open connects, picks a visual and
 * hands the connection to each part; Close shuts the parts down before it disconnects. Most calls
 * check that they run on the display thread and pass straight on to a part, while Present and Wake
 * make no such check. WaitForEvents is the loop's heart: it sleeps on the X socket and the wake
 * file together, then feeds what arrived to the event part and the listener. Once the connection
 * fails, the lost flag turns presenting and waiting into no-ops until the next Open.
 */
#include "X11Backend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <xcb/shm.h>

#include "X11Reply.h"

namespace {

// A visual of 24 bits of 0x00RRGGBB in 32-bit pixels, the frame's layout.
bool FindVisual(const xcb_setup_t* setup, const xcb_screen_t* screen, xcb_visualid_t& visual,
                uint8& depth)
{
  // Depth 24 says nothing of the storage: a server may pack such pixels in 3 bytes. Rows can be
  // copied unchanged only with 32 bits per pixel, lowest byte first.
  bool packed = false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0;
       xcb_format_next(&formats))
    packed = packed || (formats.data->depth == 24 && formats.data->bits_per_pixel == 32);
  if (!packed || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
    return false;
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
        // The first visual that fits is taken, and the root's replaces it if it turns up later in
        // the list.
        visual = types.data->visual_id;
        depth = 24;
      }
    }
  }
  // Tells success only because the caller passes visual in as 0.
  return visual != 0;
}

// Whether the connection is a local socket, over which memory files pass.
bool IsLocal(int descriptor)
{
  sockaddr_storage address = {};
  socklen_t length = sizeof address;
  // A failing getsockname counts as not local, which merely leaves shared memory off.
  return getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

// Gives string literals, so the result may be kept. XCB_CONN_ERROR, a plain socket failure, takes
// the default.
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

} // namespace

std::unique_ptr<DisplayBackend> MakeDisplayBackend()
{
  return std::make_unique<X11Backend>();
}

// Close requires the display thread, so it is called only from there. After an earlier Close the
// connection is null and nothing is left to do.
X11Backend::~X11Backend()
{
  if (connection != nullptr && displayThread.IsCurrent())
    Close();
}

status_t X11Backend::Open(BString& whyNot)
{
  int screenNumber = 0;
  // xcb_connect does not return null: a failure shows in xcb_connection_has_error, and even a
  // failed connection has to be given to xcb_disconnect.
  connection = xcb_connect(nullptr, &screenNumber);
  if (!SetUp(screenNumber, whyNot)) {
    whyNot.Prepend("cannot open a display: ");
    Disconnect();
    return B_ERROR;
  }
  return B_OK;
}

// Each step that can fail comes before the parts from presenter on are opened, so Disconnect alone
// undoes a failed set-up. whyNot gets just the reason; Open puts the common beginning before it.
bool X11Backend::SetUp(int screenNumber, BString& whyNot)
{
  if (int error = xcb_connection_has_error(connection); error != 0) {
    const char* name = std::getenv("DISPLAY");
    // The variable is looked at only after a failure, to name the likeliest cause first.
    if (name == nullptr || *name == '\0') {
      whyNot = "DISPLAY is not set";
    } else if (error == XCB_CONN_ERROR) {
      whyNot = "cannot connect to the X server '";
      whyNot << name << "'";
    } else {
      whyNot = ConnectionError(error);
      whyNot << " ('" << name << "')";
    }
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection);
  auto roots = xcb_setup_roots_iterator(setup);
  // Screens vary in length in the set-up data, so the wanted one is reached by stepping, not by
  // index.
  for (int i = 0; i < screenNumber && roots.rem != 0; ++i)
    xcb_screen_next(&roots);
  screen = roots.data;
  xcb_visualid_t visual = 0;
  uint8 depth = 0;
  if (screen == nullptr || !FindVisual(setup, screen, visual, depth)) {
    whyNot = "it has no 24-bit true colour visual in 32-bit pixels";
    return false;
  }
  if (!keyboard.Open(connection, whyNot))
    return false;
  // Non-blocking, so that neither a Wake on a full counter nor a read of an empty one can stall
  // its thread.
  wakeFile = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFile < 0) {
    whyNot = "no eventfd: ";
    whyNot << std::strerror(errno);
    return false;
  }
  displayThread.Record();
  lost = false;
  atoms.Intern(connection, screenNumber);

  xcb_colormap_t colormap = 0;
  // A window whose visual is not its parent's needs a colormap made for that visual, or the server
  // refuses it with BadMatch. With the root's visual, colormap stays 0.
  if (visual != screen->root_visual) {
    colormap = xcb_generate_id(connection);
    xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
  }
  bool sharedMemory = false;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
  // Three conditions must hold: the extension is there, the socket can pass descriptors, and the
  // version is new enough. Version 1.1 leaves sharedMemory false; 1.2 and 2.0 set it.
  if (shm != nullptr && shm->present && IsLocal(xcb_get_file_descriptor(connection))) {
    const X11Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    // Memory files are attached from version 1.2 on.
    sharedMemory = version != nullptr && (version->major_version > 1 ||
                                          (version->major_version == 1 && version->minor_version >= 2));
  }
  presenter.Open(connection, depth, sharedMemory);
  windows.Open(connection, screen, visual, depth, colormap, atoms);
  // Opened before cursors, which are handed the resources.
  resources.Open(connection, screen);
  cursors.Open(connection, screen, resources);
  clipboard.Open(connection, screen, atoms);
  drag.Open(connection, screen, atoms);
  events.Open(connection, screen, atoms);
  xcb_flush(connection);
  return true;
}

void X11Backend::Close()
{
  displayThread.Require("Close");
  // The parts are closed while the connection still stands; Disconnect comes last.
  drag.Close();
  // A clipboard manager may take over what we offered.
  clipboard.Close();
  windows.Close();
  presenter.Close();
  cursors.Close();
  // Forgets the cursor, so that a resource change after the next Open does not bring back one from
  // this session.
  shownCursor = {};
  events.Close();
  Disconnect();
}

// Serves both Close and a failed Open, so it copes with a state reached halfway: the connection
// and the wake file are released only where they exist, and both are reset so that a second call
// releases neither again.
void X11Backend::Disconnect()
{
  keyboard.Close();
  if (connection != nullptr)
    xcb_disconnect(connection);
  connection = nullptr;
  screen = nullptr;
  if (wakeFile >= 0)
    close(wakeFile);
  wakeFile = -1;
  displayThread.Forget();
}

float X11Backend::Scale()
{
  displayThread.Require("Scale");
  return resources.Scale();
}

BRect X11Backend::ScreenFrame()
{
  displayThread.Require("ScreenFrame");
  // BRect's edges are inclusive: a screen 1920 pixels wide has its right edge at 1919.
  return BRect(0, 0, screen->width_in_pixels - 1, screen->height_in_pixels - 1);
}

status_t X11Backend::CreateWindow(int32 window, const WindowSpec& windowSpec, BString& whyNot)
{
  displayThread.Require("CreateWindow");
  return windows.Create(window, windowSpec, whyNot);
}

void X11Backend::DestroyWindow(int32 window)
{
  displayThread.Require("DestroyWindow");
  windows.Destroy(window);
}

void X11Backend::ShowWindow(int32 window)
{
  displayThread.Require("ShowWindow");
  windows.Show(window);
}

void X11Backend::HideWindow(int32 window)
{
  displayThread.Require("HideWindow");
  windows.Hide(window);
}

void X11Backend::SetTitle(int32 window, const char* title)
{
  displayThread.Require("SetTitle");
  windows.SetTitle(window, title);
}

void X11Backend::MoveWindow(int32 window, BPoint screenLeftTop)
{
  displayThread.Require("MoveWindow");
  windows.Move(window, screenLeftTop);
}

void X11Backend::ResizeWindow(int32 window, int32 width, int32 height)
{
  displayThread.Require("ResizeWindow");
  windows.Resize(window, width, height);
}

void X11Backend::SetResizable(int32 window, bool resizable)
{
  displayThread.Require("SetResizable");
  windows.SetResizable(window, resizable);
}

void X11Backend::ActivateWindow(int32 window)
{
  displayThread.Require("ActivateWindow");
  // X11 ranks competing activation and focus requests by the time of the user input behind them,
  // so that time goes along.
  windows.Activate(window, events.LastInputTime());
}

void X11Backend::FocusWindow(int32 window)
{
  displayThread.Require("FocusWindow");
  windows.Focus(window, events.LastInputTime());
}

void X11Backend::RaiseWindow(int32 window)
{
  displayThread.Require("RaiseWindow");
  windows.Raise(window);
}

void X11Backend::SetOwner(int32 window, int32 owner)
{
  displayThread.Require("SetOwner");
  windows.SetOwner(window, owner);
}

bool X11Backend::GrabPointer(int32 window)
{
  displayThread.Require("GrabPointer");
  return windows.GrabPointer(window);
}

BRect X11Backend::WindowFrame(int32 window)
{
  displayThread.Require("WindowFrame");
  return windows.Frame(window);
}

bool X11Backend::Present(int32 window, const FrameView& frame, std::span<const BRect> rects)
{
  if (lost)
    return false;
  bool wake = false;
  presenter.Present(window, frame, rects, wake);
  // Ends the display thread's sleep; its next WaitForEvents begins by taking the presenter's
  // errors.
  if (wake)
    Wake();
  return false;
}

void X11Backend::SetIcon(std::span<const uint32> icon)
{
  displayThread.Require("SetIcon");
  windows.SetIcon(icon);
}

void X11Backend::SetCursor(const CursorBitmap& bitmap)
{
  displayThread.Require("SetCursor");
  // Remembered so that ResourcesChanged can make the cursor anew.
  shownCursor = bitmap;
  windows.SetCursor(cursors.Of(bitmap));
}

void X11Backend::SetCursor(SystemCursor systemCursor)
{
  displayThread.Require("SetCursor");
  shownCursor = systemCursor;
  windows.SetCursor(cursors.Of(systemCursor));
}

void X11Backend::SetClipboard(std::shared_ptr<const BString> text)
{
  displayThread.Require("SetClipboard");
  clipboard.Offer(std::move(text), events.LastInputTime());
}

// Without a held button or a known window no drag starts, and save is let go without being called.
void X11Backend::StartDrag(int32 window, const DragOffer& offer, DirectSave save)
{
  displayThread.Require("StartDrag");
  // The press may have ended before the drag was asked for.
  if (!events.ButtonHeld() || windows.Find(window) == nullptr)
    return;
  drag.Start(offer, std::move(save), events.LastPointer(), events.LastInputTime());
}

void X11Backend::Wake()
{
  // An eventfd takes 8-byte writes and adds them up, so three wakes before the next read make one
  // counter of 3 and end one wait.
  const uint64 one = 1;
  // Fails only when the counter is full, and then the display thread wakes.
  [[maybe_unused]] ssize_t written = write(wakeFile, &one, sizeof one);
}

// Makes one round: at most one sleep, then the events at hand. It may return with nothing handled,
// after a wake or a timeout, so the caller has to loop.
void X11Backend::WaitForEvents(bigtime_t deadline, Listener& listener)
{
  displayThread.Require("WaitForEvents");
  if (lost)
    return;
  presenter.TakeErrors(presentErrors);
  for (const xcb_generic_error_t& error : presentErrors)
    events.HandleError(&error);
  // Asked before sleeping, because events xcb has already read into its queue no longer make the
  // socket readable, and ppoll would sleep over them.
  xcb_generic_event_t* event = xcb_poll_for_event(connection);
  if (event == nullptr && xcb_connection_has_error(connection) == 0) {
    // Requests still in xcb's buffer would otherwise sit there for the whole sleep, and so would
    // the answers to them.
    xcb_flush(connection);
    const bigtime_t now = MonotonicNow();
    // A drag may need attention sooner than the server does.
    deadline = std::min(deadline, drag.Deadline());
    pollfd watched[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wakeFile, POLLIN, 0}};
    timespec timeout = {};
    timespec* wait = &timeout;
    // Waits beyond INT_MAX seconds become waits without limit. Otherwise microseconds are split:
    // 2500000 left gives 2 s and 500000000 ns. A deadline already past keeps the zero timeout, so
    // ppoll only looks.
    if (deadline - now >= static_cast<bigtime_t>(INT_MAX) * 1000000)
      wait = nullptr;
    else if (deadline > now)
      timeout = {static_cast<time_t>((deadline - now) / 1000000),
                 static_cast<long>((deadline - now) % 1000000 * 1000)};
    if (ppoll(watched, 2, wait, nullptr) > 0 && (watched[1].revents & POLLIN) != 0) {
      // Reading sets the counter back to 0; left as it is, it would make each later ppoll return
      // at once.
      uint64 count = 0;
      [[maybe_unused]] ssize_t got = read(wakeFile, &count, sizeof count);
    }
    event = xcb_poll_for_event(connection);
  }
  // What is queued now, without reading again: a flood of motion cannot
  // keep the server from its commands and frames.
  while (event != nullptr) {
    // The scale is read before Changed gets the event, as the old value is needed for comparison.
    // The mask strips the top bit, which marks events sent by another client. The event goes on to
    // Handle in either case.
    if (const float before = resources.Scale();
        (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
        resources.Changed(reinterpret_cast<const xcb_property_notify_event_t*>(event)))
      ResourcesChanged(before, listener);
    events.Handle(event, listener);
    // xcb leaves each event to its receiver to free, so nothing may keep a pointer into it after
    // Handle.
    std::free(event);
    event = xcb_poll_for_queued_event(connection);
  }
  // Checked each round, also when events kept the thread from sleeping.
  drag.CheckDeadline(MonotonicNow());
  if (xcb_connection_has_error(connection) != 0)
    ReportLost(listener);
}

void X11Backend::ResourcesChanged(float before, Listener& listener)
{
  // Resources can change without touching the scale, and then the listener hears nothing, but the
  // cursors are still made anew.
  if (resources.Scale() != before)
    listener.HandleEvent(events.MakeEvent(BackendEvent::Kind::ScaleChanged, 0));
  cursors.Forget();
  std::visit(
      [this](const auto& shown) {
        // The empty state means no cursor has been set since Open, so there is none to renew.
        if constexpr (!std::is_same_v<std::decay_t<decltype(shown)>, std::monostate>)
          windows.SetCursor(cursors.Of(shown));
      },
      shownCursor);
}

void X11Backend::ReportLost(Listener& listener)
{
  if (lost)
    return;
  // Set before the listener is called, so that a Present or WaitForEvents made from its handler
  // already returns early. It also limits the report to one per Open, since only SetUp clears it.
  lost = true;
  BackendEvent event = events.MakeEvent(BackendEvent::Kind::DisplayLost, 0);
  event.input.bytes = ConnectionError(xcb_connection_has_error(connection));
  listener.HandleEvent(event);
}

