#pragma once

// The display back-end of the program: real windows on an X server through
// XCB. It connects, and waits on the connection and an eventfd together, so
// that waking it costs no X traffic; its parts keep the windows
// (X11Windows), show their frames (X11Presenter) and read what the server
// reports (X11Events). This folder is the only code that includes X11
// headers.
//
// Threads: the display thread makes every call but Wake and Present, and
// alone reads the connection. Present also comes from window threads; the
// presenter sends frames over a connection of its own and waits there until
// the server has read them, so that no frame wakes the display thread.

#include <atomic>
#include <variant>
#include <vector>

#include <xcb/xcb.h>

#include "DisplayBackend.h"
#include "ThreadCheck.h"
#include "X11Atoms.h"
#include "X11Clipboard.h"
#include "X11Cursors.h"
#include "X11DragSource.h"
#include "X11Events.h"
#include "X11Keyboard.h"
#include "X11Presenter.h"
#include "X11Resources.h"
#include "X11Windows.h"

class X11Backend final : public DisplayBackend {
public:
  X11Backend() = default;
  // Closes the display when it is still open and the caller is its thread.
  ~X11Backend() override;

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
  // Every step of Open after the connection: false, saying why, at the
  // first that fails.
  bool SetUp(int screenNumber, BString& whyNot);
  // Lets go of whatever Open took, however far it came.
  void Disconnect();
  // Reports the lost connection once.
  void ReportLost(Listener& listener);
  // The desktop's resources changed: cursors follow them, and the listener
  // hears of another scale than before.
  void ResourcesChanged(float before, Listener& listener);

  ThreadCheck displayThread;
  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  int wakeFile = -1; // the eventfd Wake writes
  std::atomic<bool> lost{false};
  X11Atoms atoms;
  X11Keyboard keyboard;
  X11Resources resources;
  X11Cursors cursors;
  // The cursor last asked for; none before the first.
  std::variant<std::monostate, SystemCursor, CursorBitmap> shownCursor;
  X11Clipboard clipboard;
  X11DragSource drag;
  X11Presenter presenter{displayThread};
  std::vector<xcb_generic_error_t> presentErrors; // display thread: the presenter's, being logged
  X11Windows windows{presenter};
  X11Events events{windows, keyboard, clipboard, drag};
};
