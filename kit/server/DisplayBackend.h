#pragma once

// The one seam between the display server and a display. The server owns one
// DisplayBackend, made by MakeDisplayBackend(), which each back-end library
// defines: the program links the X11 one, test binaries the headless one.
//
// Every call comes from the display thread, the thread that called Open,
// unless its comment says otherwise; a back-end checks that at each entry.
// Windows are known by the server's ids; a call for an id the back-end does
// not know does nothing. Rectangles are in whole pixels, edges included.
//
// The locks of the present path, in the one order they are taken (a
// Guarded value is its own lock): a thread holding one of them takes only
// locks further down the list, so no two threads can wait for each other.
//   1. A window's looper lock (BWindow::Lock): its thread draws and posts
//      frames holding it. The display thread never takes it.
//   2. DisplayServer::presentsDirectly: shared while a window thread
//      presents what it posted, exclusive while the display opens or closes.
//   3. DisplayServer::windows: the windows by id.
//   4. FrameStore::presenting: one present of a window at a time.
//   5. FrameStore::state: the window's posted frame and damage.
//   6. FrameBuffer::state: whether the frame is being drawn or read. Drawing
//      waits under it, with the window's lock held, only for a read that
//      has begun and never waits for the window.
//   7. DisplayServer::queuedFrames, then DisplayServer::control: the
//      frames to present and the commands for the display thread.
//   8. The back-end's own lock (X11Presenter::presentLock, the headless
//      back-end's lock). A back-end calls the listener with none of its
//      locks held.
// DisplayServer::Window::sink, held while input is delivered, leads only
// to a window's message queue, which takes none of these.

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "AppServerPort.h"
#include "ServerPort.h"

// The clock of every deadline and time stamp: CLOCK_MONOTONIC in
// microseconds, the clock of system_time().
inline bigtime_t MonotonicNow()
{
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Something the display reports. input carries the payload of the input
// kinds (screenWhere, buttons, modifiers, clicks, key fields, width and
// height, when); the server fills in where and the kind of InputEvent.
struct BackendEvent {
  enum class Kind {
    MouseDown,
    MouseUp,
    MouseMoved,
    MouseLeft,      // the pointer left the window for no window of ours
    KeyDown,
    KeyUp,
    Resized,        // by the user or the window manager: input.width, input.height
    Moved,          // by the user or the window manager: input.screenWhere
    CloseRequested,
    FocusGained,
    FocusLost,
    Exposed,        // the window's pixels on screen are lost: present all of them again
    MouseWheel,     // input.wheelX, input.wheelY, input.screenWhere
    FrameRead,      // the display has finished reading the frame last presented
    ScaleChanged,   // the desktop's scale is another now: see Scale
    DisplayLost,    // the connection is gone: input.bytes says why; no event follows
    Destroyed,      // another program destroyed the window: the back-end knows it no more
  };

  Kind kind = Kind::MouseMoved;
  // The window the display reported it for, 0 for none. For mouse events
  // this may be another window than the one under the pointer (the
  // display's own capture follows the keyboard focus); input.screenWhere is
  // right whatever it is.
  int32 window = 0;
  InputEvent input;
};

// A window's image as the server keeps it: 32-bit words 0x00RRGGBB.
struct FrameView {
  const uint8* pixels = nullptr;
  int32 bytesPerRow = 0;
  int32 width = 0;
  int32 height = 0;
  // The memory file the pixels are mapped from, from offset 0 (-1 for
  // none), and the id of that memory (see FrameBuffer).
  int memoryFile = -1;
  uint64 memoryId = 0;
};

class DisplayBackend {
public:
  // Where WaitForEvents hands the events.
  class Listener {
  public:
    virtual void HandleEvent(const BackendEvent& event) = 0;
    // Another program took the clipboard from us.
    virtual void ClipboardLost() = 0;

  protected:
    ~Listener() = default;
  };

  DisplayBackend() = default;
  DisplayBackend(const DisplayBackend&) = delete;
  DisplayBackend& operator=(const DisplayBackend&) = delete;
  virtual ~DisplayBackend() = default;

  // Connects; the calling thread becomes the display thread. On failure the
  // back-end is closed and whyNot holds one line saying why.
  [[nodiscard]] virtual status_t Open(BString& whyNot) = 0;
  // Disconnects: every window and cursor is gone. Open may follow again.
  virtual void Close() = 0;
  // The whole screen in screen coordinates.
  virtual BRect ScreenFrame() = 0;
  // Device pixels per logical pixel that the desktop asks for (see
  // DesktopScale), from Open on; the display reports ScaleChanged when it
  // changes. Every other geometry of this interface is in device pixels.
  virtual float Scale() { return 1; }

  // Makes a hidden window. The windowSpec's frame is whole pixels and 1 to
  // WindowSpec::MaxSide on each side; the back-end ignores modal.
  [[nodiscard]] virtual status_t CreateWindow(int32 window, const WindowSpec& windowSpec,
                                              BString& whyNot) = 0;
  virtual void DestroyWindow(int32 window) = 0;
  virtual void ShowWindow(int32 window) = 0;
  virtual void HideWindow(int32 window) = 0;
  virtual void SetTitle(int32 window, const char* title) = 0;
  virtual void MoveWindow(int32 window, BPoint screenLeftTop) = 0;
  // Pixel counts, 1 to WindowSpec::MaxSide. Reports no Resized event.
  virtual void ResizeWindow(int32 window, int32 width, int32 height) = 0;
  virtual void SetResizable(int32 window, bool resizable) = 0;
  // The server decides the windows' order, focus, owners and the pointer's
  // holder; the calls below carry its decisions out, and the back-end keeps
  // no model of its own of them.
  //
  // Raises the shown window above the others and gives it the keyboard
  // focus, as the window manager would on a click, bringing it back first
  // when the window manager minimised it; the display reports the focus
  // change as it happens.
  virtual void ActivateWindow(int32 window) = 0;
  // Gives the shown window the keyboard focus as of the user's last input,
  // raising nothing.
  virtual void FocusWindow(int32 window) = 0;
  // Puts the shown window above every other one (a menu opening).
  virtual void RaiseWindow(int32 window) = 0;
  // Before it is shown: the window belongs to owner (a dialog to the
  // window it serves), and the window manager keeps it above owner.
  virtual void SetOwner(int32 window, int32 owner) = 0;
  // Every press, release and move of the pointer goes to window (a shown
  // popup) from now on, also those outside the program's windows; 0 lets
  // go. False, changing nothing, when another program holds the pointer.
  [[nodiscard]] virtual bool GrabPointer(int32 window) = 0;
  // The window's content area on the screen now; invalid for an unknown id.
  virtual BRect WindowFrame(int32 window) = 0;

  // Shows the rectangles of the frame (inside it) in the window, clipped to
  // the window's current size, which may differ from the frame's while a
  // resize is under way. Nobody draws into the frame meanwhile. True when
  // the display goes on reading the frame after the call returns: it then
  // reports FrameRead for the window once it has finished, and until then
  // the frame must not change.
  virtual bool Present(int32 window, const FrameView& frame, std::span<const BRect> rects) = 0;
  // Whether Present may also come from other threads while the display is
  // open, never two at once for one window, so that a window's thread can
  // show what it drew without waking the display thread.
  virtual bool PresentsFromAnyThread() const { return false; }

  // The icon of every window but popups, from now on: _NET_WM_ICON words
  // (see AppServerPort::SetIcon); empty for none.
  virtual void SetIcon(std::span<const uint32> icon) = 0;

  // The hot spot is inside the image.
  virtual void SetCursor(const CursorBitmap& cursor) = 0;
  virtual void SetCursor(SystemCursor cursor) = 0;

  // Owns the desktop's clipboard from now on, offering text (null: an empty
  // clipboard), and serves it until another program takes it, which the
  // listener hears, or until the next call.
  virtual void SetClipboard(std::shared_ptr<const BString> text) = 0;

  // The target of a drop asks for the offer to be saved as a file at uri,
  // its bytes as the target sent them: true once the file is there, false
  // to refuse.
  using DirectSave = std::function<bool(std::string_view uri)>;
  // Drags offer out of the window while the press in it lasts (see
  // ServerPort::StartDrag), and calls save when a target asks. Returns at
  // once; the display thread goes on serving meanwhile.
  virtual void StartDrag(int32 window, const DragOffer& offer, DirectSave save) = 0;

  // Waits until the display has something to report, Wake is called or the
  // deadline passes, then hands every event already queued to the listener.
  // With a deadline in the past it only hands over what is queued.
  virtual void WaitForEvents(bigtime_t deadline, Listener& listener) = 0;
  // Any thread, while open. Makes the WaitForEvents in progress, or the next
  // one, return. The server coalesces its calls: at most one is pending.
  virtual void Wake() = 0;
};

// Defined once by each back-end library; the link decides which.
std::unique_ptr<DisplayBackend> MakeDisplayBackend();
