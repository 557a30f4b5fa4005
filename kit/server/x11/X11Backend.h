#pragma once

// The display back-end of the program: real windows on an X server through
// XCB. A window's frame is shown straight from its memory file, attached to
// the server as a MIT-SHM segment; where the server cannot map it (a remote
// display) the damaged rows are sent in pieces instead. The display thread
// waits on the connection and an eventfd together, so that waking it costs
// no X traffic. X errors are logged, never fatal. This folder is the only
// code that includes X11 headers.
//
// Threads: the display thread makes every call but Wake and Present, and
// alone reads the connection. Present also comes from window threads, which
// XCB allows on the one connection: its requests for a window follow the
// commands the display thread sent for it before, since that thread made
// the window known to the server before any frame was posted to it.

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "DisplayBackend.h"
#include "ThreadCheck.h"
#include "X11Clipboard.h"
#include "X11Cursors.h"
#include "X11DragSource.h"
#include "X11Keyboard.h"

class X11Backend final : public DisplayBackend {
public:
  X11Backend() = default;
  // Closes the display when it is still open and the caller is its thread.
  ~X11Backend() override;

  [[nodiscard]] status_t Open(BString& whyNot) override;
  void Close() override;
  BRect ScreenFrame() override;
  [[nodiscard]] status_t CreateWindow(int32 window, const WindowSpec& windowSpec, BString& whyNot) override;
  void DestroyWindow(int32 window) override;
  void ShowWindow(int32 window) override;
  void HideWindow(int32 window) override;
  void SetTitle(int32 window, const char* title) override;
  void MoveWindow(int32 window, BPoint screenLeftTop) override;
  void ResizeWindow(int32 window, int32 width, int32 height) override;
  void SetResizable(int32 window, bool resizable) override;
  void ActivateWindow(int32 window) override;
  BRect WindowFrame(int32 window) override;
  // Any thread; see above.
  bool Present(int32 window, const FrameView& frame, std::span<const BRect> rects) override;
  bool PresentsFromAnyThread() const override { return true; }
  void SetIcon(std::span<const uint32> icon) override;
  void SetCursor(const CursorBitmap& cursor) override;
  void SetCursor(SystemCursor cursor) override;
  void SetClipboard(std::shared_ptr<const BString> text) override;
  // Only while a button is held.
  void StartDrag(int32 window, const DragOffer& offer, DirectSave save) override;
  void WaitForEvents(bigtime_t deadline, Listener& listener) override;
  void Wake() override;

private:
  // The atoms the back-end speaks, interned at Open in this order.
  enum Atom : size_t {
    WM_PROTOCOLS,
    WM_DELETE_WINDOW,
    WM_CLIENT_MACHINE,
    UTF8_STRING,
    _NET_WM_NAME,
    _NET_WM_PID,
    _NET_WM_PING,
    _NET_WM_ICON,
    _NET_WM_WINDOW_TYPE,
    _NET_WM_WINDOW_TYPE_NORMAL,
    _NET_WM_WINDOW_TYPE_DIALOG,
    _NET_WM_WINDOW_TYPE_POPUP_MENU,
    _NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
    _NET_WM_STATE,
    _NET_WM_STATE_MODAL,
    _MOTIF_WM_HINTS,
    _NET_ACTIVE_WINDOW,
    AtomCount,
  };

  struct Window {
    int32 id = 0;
    xcb_window_t xid = 0;
    WindowSpec::Kind kind = WindowSpec::Kind::Normal;
    bool popup = false;
    bool holdsPointer = false;
    bool modal = false;
    bool resizable = true;
    bool shown = false;
    BRect frame;              // the content area on the screen, as last known
    xcb_window_t parent = 0;  // the window manager's frame, or the root
    int32 askedWidth = 0;     // the size ResizeWindow asked for, until it comes
    int32 askedHeight = 0;
    xcb_shm_seg_t segment = 0; // the frame memory attached, 0 for none
    uint64 segmentMemory = 0;  // its FrameBuffer memory id
    // The last shared-memory put still read by the server, 0 for none.
    uint32 readingSequence = 0;
  };

  Window* Find(int32 window);
  Window* FindX(xcb_window_t xid);
  int32 IdOf(xcb_window_t xid);
  // The window the user works in now: the focused one, else the one shown
  // last; 0 for none.
  int32 FrontWindow() const;
  bool OwnsResource(uint32 resource) const;

  void InternAtoms();
  void SetProperty(xcb_window_t xid, xcb_atom_t property, xcb_atom_t type, uint8 format,
                   uint32 count, const void* data);
  void SetWindowProperties(const Window& made, const WindowSpec& windowSpec);
  void PutTitle(xcb_window_t xid, const char* title);
  void SetSizeHints(const Window& window);
  void PutIcon(const Window& window);
  void ApplyCursor(xcb_window_t xid);
  // The cursor of every window from now on.
  void ShowCursor(xcb_cursor_t shown);
  void GrabPointerForMenus();

  // read: set when XCB may have read from the connection meanwhile.
  bool PresentShared(Window& target, const FrameView& frame, std::span<const BRect> rects,
                     bool& read);
  void PresentInPieces(Window& target, const FrameView& frame, std::span<const BRect> rects);
  void DetachSegment(Window& window);

  void Handle(const xcb_generic_event_t* event, Listener& listener);
  void HandleError(const xcb_generic_error_t* error, Listener& listener);
  void HandleButton(const xcb_button_press_event_t* event, bool down, Listener& listener);
  void HandleKey(const xcb_key_press_event_t* event, bool down, Listener& listener);
  void HandleConfigure(const xcb_configure_notify_event_t* event, Listener& listener);
  void HandleClientMessage(const xcb_client_message_event_t* event, Listener& listener);
  void HandleFocus(xcb_window_t xid, bool gained, Listener& listener);
  BackendEvent MakeEvent(BackendEvent::Kind kind, int32 window) const;
  // Whether the server still reads a frame presented to any window.
  bool FrameBeingRead();
  // Reports the lost connection once.
  void ReportLost(Listener& listener);

  ThreadCheck displayThread;
  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  xcb_visualid_t visual = 0;
  uint8 depth = 0;
  xcb_colormap_t colormap = 0;
  xcb_gcontext_t gc = 0;
  int wakeFile = -1; // the eventfd Wake writes
  std::atomic<bool> lost{false};
  std::array<xcb_atom_t, AtomCount> atoms = {};
  // The first event code of MIT-SHM, and whether frames can be attached.
  uint8 shmEventBase = 0;
  uint8 shmOpcode = 0;
  std::atomic<bool> sharedMemory{false};
  uint32 maxRequestBytes = 0;
  X11Keyboard keyboard;
  X11Cursors cursors;
  X11Clipboard clipboard;
  X11DragSource drag;

  // Guards what Present reads and writes: the entries of windows (taken
  // or changed by the display thread under it), gc and pieces. Never held
  // while the listener is called.
  std::mutex presentLock;
  std::unordered_map<int32, Window> windows;
  std::unordered_map<xcb_window_t, int32> ids;
  std::vector<int32> shownOrder; // shown windows, the last shown last
  int32 focused = 0;
  int32 grabbing = 0; // the menu that holds the pointer grab, 0 for none
  std::vector<uint32> icon;

  xcb_cursor_t cursor = 0; // shown on every window

  // Clicks: the last press, to count double clicks.
  int32 heldButtons = 0;
  uint8 lastButton = 0;
  xcb_timestamp_t lastPressTime = 0;
  BPoint lastPressWhere;
  int32 clicks = 0;
  // The time of the last input, which taking a selection needs.
  xcb_timestamp_t lastInputTime = XCB_CURRENT_TIME;
  // The pointer as last reported, to report entering only when it moved.
  BPoint lastPointer{-1e9f, -1e9f};

  std::set<std::pair<uint8, uint8>> errorsLogged; // error code, request
  std::vector<uint8> pieces; // rows of one piece, for the fallback
};
