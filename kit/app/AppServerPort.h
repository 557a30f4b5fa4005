#pragma once

// What the application kit asks of the display server: opening the display,
// serving it from the main thread, waking that thread, and the cursor.
// kit/server implements it; app_server_port() gives the one instance.
//
// The thread that calls Open is the display thread until Close. It alone may
// call Open, WaitForEvents and Close; the other calls come from any thread.

#include <functional>
#include <memory>
#include <span>

#include <String.h>
#include <SupportDefs.h>

// A 16 by 16 cursor of one bit per pixel: rows of two bytes, the leftmost
// pixel in the highest bit. A pixel whose mask bit is 0 is transparent;
// otherwise it is black where its image bit is 1 and white where it is 0.
struct CursorBitmap {
  uint8 image[32] = {};
  uint8 mask[32] = {};
  int32 hotX = 0; // the hot spot, from the top left; clamped into the image
  int32 hotY = 0;

  bool operator==(const CursorBitmap& other) const = default;
};

// Cursors the desktop draws itself.
enum class SystemCursor {
  Arrow,
  Hand, // a pointing hand
};

class AppServerPort {
public:
  // Connects to the display; the calling thread becomes the display thread.
  // Commands made before (windows created, cursors set) are carried out now.
  // On failure, whyNot holds one line for the program to print on standard
  // error before it exits non-zero, such as "cannot open a display: ...".
  [[nodiscard]] virtual status_t Open(BString& whyNot) = 0;

  // Display thread. Serves the display (input, window commands, frames to
  // present) until Wake has been called since the last return, or until the
  // deadline (microseconds of the monotonic clock, as system_time()) has
  // passed. Serves what is pending at least once even when the deadline is
  // already past, so WaitForEvents(0) polls. Returns at once while closed.
  virtual void WaitForEvents(bigtime_t deadline) = 0;

  // Any thread. Makes the WaitForEvents in progress, or the next one, return.
  // Calls made before that return count as one.
  virtual void Wake() = 0;

  // Display thread. Every window vanishes from the screen (their ids stay
  // registered until DestroyWindow), commands waiting are dropped, and
  // commands made from now on wait for the next Open.
  virtual void Close() = 0;

  // Any thread. With sync the call returns once the cursor is shown (at once
  // while the display is closed); the display thread must keep serving
  // meanwhile. Setting the cursor that is shown already costs nothing.
  virtual void SetCursor(const CursorBitmap& cursor, bool sync) = 0;
  virtual void SetCursor(SystemCursor cursor, bool sync) = 0;

  // Any thread. Makes the program the owner of the desktop's clipboard,
  // offering text (UTF-8, without a terminating NUL) in place of what any
  // program offered there; null offers an empty clipboard. lost runs once,
  // on the display thread, when another program takes the clipboard after
  // this call (not when a later call replaces it); it must not block.
  virtual void SetClipboard(std::shared_ptr<const BString> text, std::function<void()> lost) = 0;

  // Any thread, before or after Open. The application's icon, for every
  // window but popups: in the layout of _NET_WM_ICON, the width, the height
  // and then width * height words 0xAARRGGBB (straight alpha), row by row,
  // repeated for each size. An empty span removes it; data that does not
  // parse as that is ignored.
  virtual void SetIcon(std::span<const uint32> netWmIcon) = 0;

protected:
  ~AppServerPort() = default;
};

// The process's display server. Never null; lives until the process ends.
AppServerPort& app_server_port();
