#pragma once

// The display back-end of the program: real windows through SDL2, on X11
// (also under XWayland) and on Wayland where there is no X server. Each
// window presents through its window surface, which has the pixel layout the
// server keeps, so presenting copies rows and updates just the damaged
// rectangles. This library is the only code that includes SDL.

#include <array>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DisplayBackend.h"
#include "ThreadCheck.h"

struct SDL_Cursor;
struct SDL_KeyboardEvent;
struct SDL_Rect;
struct SDL_Window;
struct SDL_WindowEvent;
union SDL_Event;

class SdlBackend final : public DisplayBackend {
public:
  SdlBackend() = default;
  // Closes the display when it is still open and the caller is its thread.
  ~SdlBackend() override;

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
  void CopyPixels(int32 window, const FrameView& frame, std::span<const BRect> rects) override;
  void Present(int32 window, std::span<const BRect> rects) override;
  void SetCursor(const CursorBitmap& cursor) override;
  void SetCursor(SystemCursor cursor) override;
  void WaitForEvents(bigtime_t deadline, Listener& listener) override;
  void Wake() override;

private:
  struct WindowDeleter {
    void operator()(SDL_Window* window) const;
  };
  struct CursorDeleter {
    void operator()(SDL_Cursor* cursor) const;
  };
  using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
  using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;

  SDL_Window* Find(int32 window) const;
  // Our id of an SDL window; 0 for none of ours.
  int32 IdOf(uint32 sdlWindow) const;
  // A position SDL gave relative to a window, on the screen.
  BPoint ScreenPoint(uint32 sdlWindow, int32 x, int32 y) const;
  void Handle(const SDL_Event& event, Listener& listener);
  void HandleWindowEvent(const SDL_WindowEvent& event, Listener& listener);
  void HandleKey(const SDL_KeyboardEvent& event, Listener& listener);
  void HandleText(const char* text, uint32 sdlWindow, Listener& listener);
  // A key that types text waits for its text; it goes without once another
  // key event shows the text is not coming.
  void FlushPendingKey(Listener& listener);

  ThreadCheck displayThread;
  bool open = false;
  // Registered at Open; the server calls Wake only while open, after Open.
  uint32 wakeEvent = 0;
  std::unordered_map<int32, WindowPtr> windows;
  std::unordered_map<uint32, int32> ids; // SDL window id -> ours
  // Cursors made from bitmaps, kept for the next time they are set.
  std::vector<std::pair<CursorBitmap, CursorPtr>> bitmapCursors;
  std::array<CursorPtr, 2> systemCursors; // by SystemCursor
  int32 heldButtons = 0;
  std::optional<BackendEvent> pendingKey;
  std::vector<SDL_Rect> updateRects; // reused by Present
};
