#pragma once

// What the interface kit asks of the display server: windows on the screen,
// their pixels and their input. kit/server implements it; server_port() gives
// the one instance.
//
// Threads: every call may come from any thread. Commands (CreateWindow to
// SetResizable) return at once; the display thread carries them out in the
// order they were made, at once when it is the caller itself. A command for a
// window that is gone does nothing. A window's sink is called on the display
// thread only.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <Point.h>
#include <Rect.h>
#include <String.h>
#include <SupportDefs.h>

// One input event for one window, already routed: while a button is held
// every mouse event goes to the window that was pressed, keys go to the
// topmost open popup first, and a shown modal window takes the pointer's
// moves, presses, releases, keys and close requests of the others. The
// server computes no view transits; the window does, from where.
struct InputEvent {
  enum class Kind {
    MouseDown,
    MouseUp,
    MouseMoved,
    MouseExited,    // the pointer left the window; never during a press that began in it
    KeyDown,
    KeyUp,
    Resized,        // the user or the window manager resized it: width, height
    Moved,          // the user or the window manager moved it: screenWhere
    CloseRequested, // its close box was pressed, or another program destroyed it
    Activated,      // it gained (active) or lost the keyboard focus; a popup losing it closes
    MouseWheel,     // the wheel turned over it: wheelX, wheelY, where, screenWhere
    Rescaled,       // the desktop's scale changed: its frame wants the new one (Scale)
  };

  // Bits of buttons, the values of the kit's public mouse button constants.
  static constexpr int32 PrimaryButton = 0x1;
  static constexpr int32 SecondaryButton = 0x2;
  static constexpr int32 TertiaryButton = 0x4;

  // Bits of modifiers, the values of the kit's public modifier constants. The
  // Control key sets both ControlKey and CommandKey: on a Linux desktop it is
  // the key that shortcuts are typed with.
  static constexpr int32 ShiftKey = 0x1;
  static constexpr int32 CommandKey = 0x2;
  static constexpr int32 ControlKey = 0x4;
  static constexpr int32 CapsLock = 0x8;
  static constexpr int32 OptionKey = 0x40;

  Kind kind = Kind::MouseMoved;
  // Mouse events: the pointer in the window's coordinates (pixel 0,0 is the
  // top left of its content) and on the screen. Outside the window's bounds
  // while a press that began in it goes on.
  BPoint where;
  BPoint screenWhere; // also Moved: the screen position of the content's top left
  int32 buttons = 0;  // mouse events: the buttons held after the event
  int32 modifiers = 0;
  int32 clicks = 0;   // MouseDown: 1 for a single click, 2 for a double click...
  // Key events. key is the physical key as a USB HID usage code (0 for text
  // that came without a key). bytes is the UTF-8 text the key types; a key
  // that types none gives one byte: Return and Enter 0x0a, Backspace 0x08,
  // Tab 0x09, Escape 0x1b, Delete 0x7f, Insert 0x05, Home 0x01, End 0x04,
  // Page Up 0x0b, Page Down 0x0c, arrows left 0x1c, right 0x1d, up 0x1e,
  // down 0x1f, function keys 0x10; other keys give none. rawChar is the
  // character of the key without modifiers, or that byte.
  int32 key = 0;
  BString bytes;
  int32 rawChar = 0;
  int32 width = 0;  // Resized: the new content size in pixels
  int32 height = 0;
  bool active = false; // Activated
  // MouseWheel: steps, positive to the right and downwards.
  float wheelX = 0;
  float wheelY = 0;
  bigtime_t when = 0;  // microseconds of the monotonic clock, as system_time()
};

// What a window asks for when it is created.
struct WindowSpec {
  // What the window is to the desktop's window manager.
  enum class Kind {
    Normal,
    Dialog,       // an alert or a panel of the application's front window
    PopupMenu,    // a menu opened in place
    DropdownMenu, // a menu opened from a menu bar
  };

  // Sizes are clamped to 1 to MaxSide pixels on each side.
  static constexpr int32 MaxSide = 16384;

  // The content area in screen coordinates, edges included: 100, 100, 800,
  // 400 is 701 by 301 pixels. Rounded to whole pixels; the left top is
  // clamped to -32767 to 32767, the limit of X11.
  BRect frame;
  BString title;
  bool resizable = true;
  // While it is shown, the other windows' pointer moves, presses, releases,
  // keys and close requests are dropped; popups stay usable. A press on
  // one of them activates the topmost modal window instead.
  bool modal = false;
  // A menu: no decoration, placed exactly, above the other windows, and it
  // gets the keys before any other window while it is shown.
  bool popup = false;
  // A popup that holds the pointer, as an open menu does: while it is the
  // topmost popup, presses on any window but a popup (or on none) go to it,
  // in its coordinates, outside its bounds.
  bool holdsPointer = false;
  Kind kind = Kind::Normal;
};

// A drag of data out of one of our windows, as the desktop's drop protocol
// offers it to other programs.
struct DragOffer {
  // The name proposed for the file a drop target saves the data in; empty
  // when the data cannot become a file, so that no target can take it.
  BString fileName;
  // The image that follows the pointer: width * height words 0xAARRGGBB,
  // alpha premultiplied, row by row; no pixels for none. Its pixels are
  // scale a side to each logical pixel (a bitmap made for a scaled screen);
  // the display shows the image at its logical size, its pixels as they are
  // when the screen's scale is the image's.
  int32 width = 0;
  int32 height = 0;
  float scale = 1;
  std::vector<uint32> pixels;
  // The point of the image, in logical pixels, that stays under the pointer.
  BPoint hotSpot;
};

// A drop target named a file for the dragged data, and the server has made
// it: an empty regular file called name (a plain leaf) in the folder at
// directory (an absolute path). Display thread; must not block.
using DragSaved = std::function<void(const BString& directory, const BString& name)>;

// The device pixels a run of logical ones holds at the scale: those whose
// centres lie inside it. It is also the device edge that a logical edge
// that far from the origin snaps to (a centre on an edge going to the later
// pixel), so the painter draws every pixel a frame or bitmap holds.
inline double DeviceSide(double logical, double scale)
{
  return scale == 1 ? logical : std::ceil(logical * scale - 0.5);
}

// The pixel of a run of count pixels that the pixel at shows when the run
// is drawn scale times as large: the one under its centre.
inline int32 SourcePixel(int32 at, double scale, int32 count)
{
  return std::min(count - 1, static_cast<int32>((at + 0.5) / scale));
}

// A frame's pixel count for a window's logical count at the scale: its
// DeviceSide, 1 to WindowSpec::MaxSide.
inline int32 FrameSide(int32 logical, float scale)
{
  const double pixels = DeviceSide(logical, scale);
  return static_cast<int32>(std::clamp(pixels, 1.0, static_cast<double>(WindowSpec::MaxSide)));
}

// The frame pixels a rectangle of logical pixels (edges included) touches at
// the scale; invalid for an invalid one.
inline BRect DeviceRect(const BRect& logical, float scale)
{
  if (!logical.IsValid() || scale == 1)
    return logical;
  return BRect(std::floor(logical.left * scale), std::floor(logical.top * scale),
               std::ceil((logical.right + 1) * scale) - 1, std::ceil((logical.bottom + 1) * scale) - 1);
}

class FrameBuffer;

// Where a window's input goes.
class WindowSink {
public:
  // Display thread. Must not block and must not take the window's lock: post
  // the event to the window's queue. May call the server.
  virtual void DeliverInput(const InputEvent& event) = 0;

protected:
  ~WindowSink() = default;
};

class ServerPort {
public:
  // Registers a hidden window and returns its id at once: positive, never
  // reused. The sink must stay valid until DestroyWindow(id) returns.
  virtual int32 CreateWindow(const WindowSpec& windowSpec, WindowSink* sink) = 0;
  // Forgets the window. Once it returns, no call of its sink is in progress
  // (unless the caller is that call) and none will come; its pixels are gone.
  virtual void DestroyWindow(int32 window) = 0;
  virtual void ShowWindow(int32 window) = 0;
  virtual void HideWindow(int32 window) = 0;
  virtual void SetTitle(int32 window, const char* title) = 0;
  // Puts the top left of the content at that screen position, rounded and
  // clamped as WindowSpec::frame.
  virtual void MoveTo(int32 window, BPoint screenLeftTop) = 0;
  // Sizes the content, in pixel counts, clamped to 1 to WindowSpec::MaxSide.
  // No Resized event follows: that is only for the user's resizes.
  virtual void ResizeTo(int32 window, int32 width, int32 height) = 0;
  virtual void SetResizable(int32 window, bool resizable) = 0;

  // The window thread hands over what it drew: the dirty rectangles of its
  // frame (window coordinates, edges included, rounded outwards) changed.
  // The server keeps the frame and shows the damage from it a moment later,
  // clipped to its size, once the frame is finished (see FrameBuffer), so
  // nothing is copied here; a window that posts nothing costs nothing. A
  // frame of another size than the one shown last, or another frame,
  // damages the whole window. Invalid rectangles, or none, add nothing but
  // let damage held back while the frame was unfinished be shown. Ignored
  // for a window that is gone or a null frame.
  virtual void PostFrame(int32 window, const std::shared_ptr<FrameBuffer>& frame,
                         std::span<const BRect> dirty) = 0;
  void PostFrame(int32 window, const std::shared_ptr<FrameBuffer>& frame, const BRect& dirty)
  {
    PostFrame(window, frame, std::span<const BRect>(&dirty, 1));
  }

  // The screen in screen coordinates, edges included, as it was when the
  // display opened; invalid before that.
  virtual BRect ScreenFrame() = 0;
  // Device pixels per logical pixel: every geometry of this port is in
  // logical pixels but a frame's, which is the window's logical size times
  // this, rounded to whole pixels (see FrameSide). 1 before the display
  // opens; windows hear Rescaled when it changes.
  virtual float Scale() = 0;

  // Drags offer out of the window while the press that is going on in it
  // lasts: the image follows the pointer until the buttons are released or
  // Escape is pressed, and a drop on a target that takes the offer as a
  // file calls saved once the file is there. Nothing happens without a
  // press; a drag still under way ends first.
  virtual void StartDrag(int32 window, DragOffer offer, DragSaved saved) = 0;

protected:
  ~ServerPort() = default;
};

// The process's display server. Never null; lives until the process ends.
ServerPort& server_port();
