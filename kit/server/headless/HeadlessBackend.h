#pragma once

// A display without a screen, for tests. Windows keep the pixels last
// presented to them, readable from any thread; input is injected from any
// thread and reaches the server through WaitForEvents on the display thread,
// like a real display's events. Screen coordinates are the windows' frames.
//
// In a test binary (which links kit_headless), HeadlessBackend::Default() is
// the back-end of the process's server:
//
//   HeadlessBackend& display = HeadlessBackend::Default();
//   display.InjectMouseDown(window, BPoint(5, 5));
//   display.FrameOf(window).At(5, 5); // 0x00RRGGBB

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DisplayBackend.h"
#include "ThreadCheck.h"

// A window's pixels as last presented: 0x00RRGGBB words, rows of width.
struct HeadlessFrame {
  int32 width = 0;
  int32 height = 0;
  std::vector<uint32> pixels;

  // The colour at x, y; the unused top byte reads as 0.
  uint32 At(int32 x, int32 y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xffffff; }
};

// What the server made of a window.
struct HeadlessWindowState {
  bool exists = false;
  BRect frame; // content area on the screen
  BString title;
  bool shown = false;
  bool resizable = false;
  bool popup = false;
  bool modal = false;
  int32 activations = 0;   // ActivateWindow calls
  int32 focusRequests = 0; // FocusWindow calls
  int32 raises = 0;        // RaiseWindow calls
  int32 owner = 0;         // as SetOwner set it, 0 for none
  WindowSpec::Kind kind = WindowSpec::Kind::Normal;
};

// The cursor last set.
struct HeadlessCursor {
  int32 changes = 0; // cursors set since Open
  bool system = true;
  SystemCursor systemCursor = SystemCursor::Arrow;
  CursorBitmap bitmap;
};

// What the program offers on the desktop's clipboard.
struct HeadlessClipboard {
  bool owned = false; // taken by the program and not taken away since
  bool hasText = false;
  BString text;
  int32 offers = 0; // SetClipboard calls since Open
};

// The drag started last, and what the drop target made of it.
struct HeadlessDrag {
  int32 drags = 0;  // drags started since Open
  int32 window = 0; // where the last one started
  DragOffer offer;
  // What the program answered each direct save asked for, in order: true
  // when the file was made.
  std::vector<bool> answers;
};

class HeadlessBackend final : public DisplayBackend {
public:
  static constexpr size_t MaxPresented = 1024;

  HeadlessBackend() = default;

  // The back-end of DisplayServer::Default().
  static HeadlessBackend& Default();

  // Set-up, any thread; they take effect at the next Open. A display that is
  // not available makes Open fail as when no display can be reached.
  void SetScreenFrame(BRect frame);
  void SetDisplayAvailable(bool available);
  // Whether presenting reads the frame later, as a display reading shared
  // memory does: then each present waits for InjectFrameRead.
  void SetReadsLater(bool later);
  // The desktop's scale: from the next Open, and at once for an open
  // display, which then reports the change. Window frames, positions and
  // input here are in device pixels, as on a real display.
  void SetScale(float scale);
  // Whether window threads present what they post themselves, as they do
  // on the X11 back-end; off unless asked, so that presenting happens on
  // the display thread.
  void SetPresentsFromAnyThread(bool fromAnyThread);
  // Whether another program holds the pointer: then GrabPointer fails.
  void SetPointerHeldElsewhere(bool held);

  // Input, any thread. Positions are in the window's coordinates; buttons
  // are InputEvent bits; the back-end keeps which are held, as a mouse does.
  void InjectMouseDown(int32 window, BPoint where, int32 buttons = InputEvent::PrimaryButton,
                       int32 clicks = 1);
  void InjectMouseUp(int32 window, BPoint where, int32 buttons = InputEvent::PrimaryButton);
  void InjectMouseMoved(int32 window, BPoint where);
  // The pointer left the window for a place with no window.
  void InjectMouseLeft(int32 window);
  // The wheel turned by deltaY notches (positive: down) with the pointer at where.
  void InjectMouseWheel(int32 window, BPoint where, float deltaY);
  void InjectKeyDown(int32 window, const char* bytes, int32 key = 0, int32 modifiers = 0);
  void InjectKeyUp(int32 window, const char* bytes, int32 key = 0, int32 modifiers = 0);
  // As the user does: the window takes the new size, then the server hears.
  void InjectResize(int32 window, int32 width, int32 height);
  void InjectMove(int32 window, BPoint screenLeftTop);
  void InjectClose(int32 window);
  // Another program destroys the window: the display knows it no more.
  void InjectDestroyed(int32 window);
  void InjectFocus(int32 window, bool focused);
  // The window's pixels on the screen were lost, as when it is uncovered.
  void InjectExposed(int32 window);
  // Another program takes the clipboard.
  void InjectClipboardTaken();
  // Plays the drop target of the last drag: asks for the offer to be saved
  // as a file at uri, exactly those bytes. The program's answer joins
  // Drag().answers. The headless display starts every drag it is asked
  // for, and leaves it open to such requests until the next one.
  void InjectDirectSave(std::string uri);
  // The display finished reading the window's frame (with SetReadsLater).
  void InjectFrameRead(int32 window);

  // Observation, any thread.
  HeadlessWindowState StateOf(int32 window) const;
  // Empty for a window that is gone.
  HeadlessFrame FrameOf(int32 window) const;
  // The rectangles presented to the window since the last call, the latest
  // MaxPresented of them.
  std::vector<BRect> TakePresented(int32 window);
  // Presents to the window since it was made.
  int32 PresentCount(int32 window) const;
  // Blocks until the window has had count presents; false after timeout
  // microseconds without.
  bool WaitForPresentCount(int32 window, int32 count, bigtime_t timeout) const;
  HeadlessCursor Cursor() const;
  // The window that holds the pointer, 0 for none.
  int32 PointerHolder() const;
  HeadlessClipboard Clipboard() const;
  HeadlessDrag Drag() const;
  // The icon last set, in _NET_WM_ICON words.
  std::vector<uint32> Icon() const;
  // Wake calls since Open.
  int32 WakeCount() const;
  // Any thread but the display thread. Blocks until the display thread has
  // handed the server every event injected before the call, then gone round
  // once more: the server routes each event to its window's queue before it
  // takes the next, and between two waits it runs the commands queued and
  // presents the frames posted. False after timeout microseconds, as while
  // nobody serves the display.
  bool WaitUntilServed(bigtime_t timeout);

  // DisplayBackend
  [[nodiscard]] status_t Open(BString& whyNot) override;
  void Close() override;
  BRect ScreenFrame() override;
  float Scale() override;
  [[nodiscard]] status_t CreateWindow(int32 window, const WindowSpec& windowSpec, BString& whyNot) override;
  void DestroyWindow(int32 window) override;
  void ShowWindow(int32 window) override;
  void HideWindow(int32 window) override;
  void SetTitle(int32 window, const char* title) override;
  void MoveWindow(int32 window, BPoint screenLeftTop) override;
  void ResizeWindow(int32 window, int32 width, int32 height) override;
  void SetResizable(int32 window, bool resizable) override;
  void ActivateWindow(int32 window) override;
  void FocusWindow(int32 window) override;
  void RaiseWindow(int32 window) override;
  void SetOwner(int32 window, int32 owner) override;
  bool GrabPointer(int32 window) override;
  BRect WindowFrame(int32 window) override;
  bool Present(int32 window, const FrameView& frame, std::span<const BRect> rects) override;
  bool PresentsFromAnyThread() const override;
  void SetIcon(std::span<const uint32> icon) override;
  void SetCursor(const CursorBitmap& cursor) override;
  void SetCursor(SystemCursor cursor) override;
  void SetClipboard(std::shared_ptr<const BString> text) override;
  void StartDrag(int32 window, const DragOffer& offer, DirectSave save) override;
  void WaitForEvents(bigtime_t deadline, Listener& listener) override;
  void Wake() override;

private:
  struct Window {
    HeadlessWindowState state;
    HeadlessFrame frame;
    std::vector<BRect> presented;
    int32 presents = 0;
  };

  Window* Find(int32 window);
  const Window* Find(int32 window) const;
  // A call of the display thread that changes the state of window, when
  // there is such a window, under the lock.
  template <typename Change>
  void ChangeState(const char* call, int32 window, Change change)
  {
    displayThread.Require(call);
    std::scoped_lock guard(lock);
    if (Window* known = Find(window))
      change(known->state);
  }
  // Gives the window's pixels its frame's size, keeping what overlaps.
  static void FitPixels(Window& window);
  static void CopyPixels(Window& known, const FrameView& frame, std::span<const BRect> rects);
  void Inject(BackendEvent event);
  void InjectMouse(BackendEvent::Kind kind, int32 window, BPoint where, int32 pressed,
                   int32 released, int32 clicks, float wheelY = 0);
  void InjectKey(BackendEvent::Kind kind, int32 window, const char* bytes, int32 key,
                 int32 modifiers);

  ThreadCheck displayThread;
  std::vector<BackendEvent> handing; // display thread: the events being handed over
  DirectSave save;                   // display thread: the last drag's

  mutable std::mutex lock; // guards every field below
  mutable std::condition_variable changed; // an event queued, a wake, a present
  bool displayAvailable = true;
  bool readsLater = false;
  float scale = 1;
  bool presentsFromAnyThreadAsked = false;
  bool presentsFromAnyThread = false; // since Open
  bool pointerHeldElsewhere = false;
  int32 pointerHolder = 0;
  BRect screen{0, 0, 1279, 799};
  std::map<int32, Window> windows;
  std::vector<BackendEvent> events;
  bool woken = false;
  int64 waits = 0;       // calls of WaitForEvents ever
  int64 waitsWanted = 0; // WaitForEvents returns at once until waits reaches it
  int32 wakes = 0;
  int32 heldButtons = 0;
  HeadlessCursor cursor;
  HeadlessClipboard clipboard;
  bool clipboardTaken = false;
  HeadlessDrag drag;
  std::vector<std::string> saves; // asked for, not handled yet
  std::vector<uint32> icon;
};
