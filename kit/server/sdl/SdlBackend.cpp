/*
 * Connects the kit's display server to SDL: windows, cursors and pixels go out through it, and its
 * events come back translated into BackendEvents. Open starts SDL and records the display thread,
 * which the window, cursor and event methods then require; Wake is the way in for other threads.
 * WaitForEvents takes events from SDL's queue and passes each to Handle, which calls the listener
 * directly or goes through the key, text and window handlers. Two maps kept in step translate
 * between the server's window numbers and SDL's. Pixels take two steps: CopyPixels fills the
 * window's surface, then Present puts it on the screen.
 */
#include "SdlBackend.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Bitmap cursors kept for reuse; the oldest goes first.
constexpr size_t MaxBitmapCursors = 16;

// Hints are read when the video subsystem starts. Override priority: the
// program's behaviour does not depend on the environment.
void SetHint(const char* name, const char* value)
{
  SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE);
}

// 0 for a button the kit has no bit for, such as a side button; Handle drops such events whole.
int32 ButtonBit(uint8 button)
{
  switch (button) {
  case SDL_BUTTON_LEFT: return InputEvent::PrimaryButton;
  case SDL_BUTTON_RIGHT: return InputEvent::SecondaryButton;
  case SDL_BUTTON_MIDDLE: return InputEvent::TertiaryButton;
  default: return 0;
  }
}

// Translates bit by bit because SDL orders its mask left, middle, right. A state of 5 (left and
// right held) gives PrimaryButton | SecondaryButton.
int32 Buttons(uint32 state)
{
  return ((state & SDL_BUTTON_LMASK) != 0 ? InputEvent::PrimaryButton : 0) |
         ((state & SDL_BUTTON_RMASK) != 0 ? InputEvent::SecondaryButton : 0) |
         ((state & SDL_BUTTON_MMASK) != 0 ? InputEvent::TertiaryButton : 0);
}

// The SDL masks cover the left and right key of each pair. Num Lock and the GUI keys set no bit.
int32 Modifiers(uint16 mod)
{
  int32 modifiers = 0;
  if ((mod & KMOD_SHIFT) != 0)
    modifiers |= InputEvent::ShiftKey;
  // One physical key sets two kit bits, so code testing either ControlKey or CommandKey sees Ctrl.
  if ((mod & KMOD_CTRL) != 0)
    modifiers |= InputEvent::ControlKey | InputEvent::CommandKey;
  if ((mod & KMOD_ALT) != 0)
    modifiers |= InputEvent::OptionKey;
  if ((mod & KMOD_CAPS) != 0)
    modifiers |= InputEvent::CapsLock;
  return modifiers;
}

// The byte of a key that types no text (see InputEvent), or 0.
uint8 ControlByte(SDL_Keycode key)
{
  // Different keys may share a byte: both Enter keys give 0x0a. HandleKey also passes the
  // scancode, which still tells them apart.
  switch (key) {
  case SDLK_RETURN:
  case SDLK_RETURN2:
  case SDLK_KP_ENTER: return 0x0a;
  case SDLK_BACKSPACE: return 0x08;
  case SDLK_TAB: return 0x09;
  case SDLK_ESCAPE: return 0x1b;
  case SDLK_DELETE: return 0x7f;
  case SDLK_INSERT: return 0x05;
  case SDLK_HOME: return 0x01;
  case SDLK_END: return 0x04;
  case SDLK_PAGEUP: return 0x0b;
  case SDLK_PAGEDOWN: return 0x0c;
  case SDLK_LEFT: return 0x1c;
  case SDLK_RIGHT: return 0x1d;
  case SDLK_UP: return 0x1e;
  case SDLK_DOWN: return 0x1f;
  default:
    // Two ranges, because SDL's key codes do not run on from F12 to F13. All function keys give
    // 0x10 and differ only by the scancode in input.key.
    if ((key >= SDLK_F1 && key <= SDLK_F12) || (key >= SDLK_F13 && key <= SDLK_F24))
      return 0x10;
    return 0;
  }
}

// Encodes one code point as UTF-8. 0xe9 becomes c3 a9, and 0x20ac becomes e2 82 ac. The array
// starts zeroed and has one byte more than the longest sequence, so the string is terminated; 0
// and codes from 0x110000 up give an empty string.
BString Utf8(uint32 code)
{
  char bytes[5] = {};
  if (code < 0x80) {
    bytes[0] = static_cast<char>(code);
  } else if (code < 0x800) {
    bytes[0] = static_cast<char>(0xc0 | (code >> 6));
    bytes[1] = static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    bytes[0] = static_cast<char>(0xe0 | (code >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    bytes[2] = static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x110000) {
    bytes[0] = static_cast<char>(0xf0 | (code >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    bytes[3] = static_cast<char>(0x80 | (code & 0x3f));
  }
  return BString(bytes);
}

// Where the pointer is at the time of the call, which may be later than the position an event
// queued earlier refers to.
BPoint PointerOnScreen()
{
  int x = 0;
  int y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return BPoint(x, y);
}

// Stamps the event with the time and modifiers at handling, not those at which SDL queued it.
// HandleKey replaces the modifiers with the ones the key event carries.
BackendEvent MakeEvent(BackendEvent::Kind kind, int32 window)
{
  BackendEvent event;
  event.kind = kind;
  event.window = window;
  event.input.when = MonotonicNow();
  event.input.modifiers = Modifiers(SDL_GetModState());
  return event;
}

} // namespace

std::unique_ptr<DisplayBackend> MakeDisplayBackend()
{
  return std::make_unique<SdlBackend>();
}

// Run when a WindowPtr is reset, replaced or erased. It calls into SDL, which is why Close empties
// the containers before SDL_Quit.
void SdlBackend::WindowDeleter::operator()(SDL_Window* window) const
{
  SDL_DestroyWindow(window);
}

void SdlBackend::CursorDeleter::operator()(SDL_Cursor* cursor) const
{
  SDL_FreeCursor(cursor);
}

// Close requires the display thread and a successful Open, so both are checked before calling it.
SdlBackend::~SdlBackend()
{
  if (open && displayThread.IsCurrent())
    Close();
}

namespace {

// The handler that was in place before the kit's own, and where every other error is passed. Open
// sets it only while it is null: installing again on a later Open could store the kit's handler as
// its own fallback, which would then call itself without end.
int (*defaultXErrorHandler)(Display*, XErrorEvent*) = nullptr;

// SDL wakes its event wait by sending an event to one of its windows; when
// that window has just been destroyed the X server answers BadWindow, and
// Xlib's default handler would end the process. That one error is harmless;
// every other still goes to the default handler.
int IgnoreWakeToVanishedWindow(Display* display, XErrorEvent* error)
{
  if (error->error_code == BadWindow && error->request_code == X_SendEvent)
    return 0;
  return defaultXErrorHandler(display, error);
}

} // namespace

status_t SdlBackend::Open(BString& whyNot)
{
  // Window surfaces in memory; otherwise SDL may present through a GL texture.
  SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // X11 first: it places popups at screen positions, where Wayland ignores
  // them. Wayland only in a Wayland session: elsewhere libwayland would try
  // a default socket and print an error line of its own.
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no Wayland session.
  bool wayland = waylandDisplay != nullptr && *waylandDisplay != '\0';
  SetHint(SDL_HINT_VIDEODRIVER, wayland ? "x11,wayland" : "x11");
  // Ctrl-C and SIGTERM end the program as for any other; they are no quit request.
  SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The server decides when the program ends; closing the last window must not make SDL post a
  // quit event.
  SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A desktop program must not keep the screen saver away.
  SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // By default SDL asks the window manager to suspend compositing for its windows, which suits
  // full-screen games and not ordinary desktop windows.
  SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Keeps a release outside every window reported; the server routes it.
  SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");

  // Installed before SDL's own handler, which passes errors on to it.
  if (defaultXErrorHandler == nullptr)
    defaultXErrorHandler = XSetErrorHandler(IgnoreWakeToVanishedWindow);
  // From here on, each failure puts its reason in whyNot, shuts SDL down again and leaves open
  // unset. The text is read before SDL_Quit, while it is still the error from SDL_Init.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    whyNot = "cannot open a display: ";
    whyNot << SDL_GetError();
    SDL_Quit();
    return B_ERROR;
  }
  // Reserves an event number of its own for Wake, so that a wake-up cannot be mistaken for input.
  // SDL returns the largest uint32 when none is left.
  wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent == static_cast<uint32>(-1)) {
    whyNot = "cannot open a display: no SDL event type left for wake-ups";
    SDL_Quit();
    return B_ERROR;
  }
  // SDL sends SDL_TEXTINPUT only while text input is on, and HandleKey holds back typing keys in
  // expectation of it.
  SDL_StartTextInput();
  displayThread.Record();
  open = true;
  heldButtons = 0;
  return B_OK;
}

// The order matters: cursors and windows are released while SDL still runs, since their deleters
// call it, and only then does SDL_Quit follow. A key press still held for its text is dropped
// unsent.
void SdlBackend::Close()
{
  displayThread.Require("Close");
  pendingKey.reset();
  bitmapCursors.clear();
  systemCursors = {};
  ids.clear();
  windows.clear();
  SDL_Quit();
  open = false;
  displayThread.Forget();
}

// The first display only. BRect edges are inclusive, hence the - 1: a display 1920 wide at x 0
// runs from 0 to 1919. If SDL cannot tell, the result is a default BRect.
BRect SdlBackend::ScreenFrame()
{
  displayThread.Require("ScreenFrame");
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0)
    return BRect();
  return BRect(bounds.x, bounds.y, bounds.x + bounds.w - 1, bounds.y + bounds.h - 1);
}

// Null for a number never created or already destroyed; the callers then do nothing, so a late
// command for a vanished window is harmless.
SDL_Window* SdlBackend::Find(int32 window) const
{
  auto found = windows.find(window);
  return found == windows.end() ? nullptr : found->second.get();
}

// 0 stands for no window of the server's. Window events with it are dropped, while mouse and key
// events still go to the listener.
int32 SdlBackend::IdOf(uint32 sdlWindow) const
{
  auto found = ids.find(sdlWindow);
  return found == ids.end() ? 0 : found->second;
}

// The window starts hidden and appears with ShowWindow. A popup gets no border and ignores the
// resizable flag. Frame edges are inclusive, so a frame from 0 to 99 has IntegerWidth 99 and makes
// a window 100 wide. Nothing is recorded unless SDL made the window.
status_t SdlBackend::CreateWindow(int32 window, const WindowSpec& windowSpec, BString& whyNot)
{
  displayThread.Require("CreateWindow");
  uint32 flags = SDL_WINDOW_HIDDEN;
  if (windowSpec.popup)
    flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS;
  else if (windowSpec.resizable)
    flags |= SDL_WINDOW_RESIZABLE;
  WindowPtr made(SDL_CreateWindow(windowSpec.title.String(), static_cast<int>(windowSpec.frame.left),
                                  static_cast<int>(windowSpec.frame.top), windowSpec.frame.IntegerWidth() + 1,
                                  windowSpec.frame.IntegerHeight() + 1, flags));
  if (made == nullptr) {
    whyNot = SDL_GetError();
    return B_ERROR;
  }
  ids[SDL_GetWindowID(made.get())] = window;
  windows[window] = std::move(made);
  return B_OK;
}

void SdlBackend::DestroyWindow(int32 window)
{
  displayThread.Require("DestroyWindow");
  auto found = windows.find(window);
  if (found == windows.end())
    return;
  // The SDL id must be read while the window exists; erasing the entry from windows destroys it.
  // Events still queued for it then find no number in ids.
  ids.erase(SDL_GetWindowID(found->second.get()));
  windows.erase(found);
}

void SdlBackend::ShowWindow(int32 window)
{
  displayThread.Require("ShowWindow");
  if (SDL_Window* shown = Find(window))
    SDL_ShowWindow(shown);
}

void SdlBackend::HideWindow(int32 window)
{
  displayThread.Require("HideWindow");
  if (SDL_Window* hidden = Find(window))
    SDL_HideWindow(hidden);
}

void SdlBackend::SetTitle(int32 window, const char* title)
{
  displayThread.Require("SetTitle");
  if (SDL_Window* titled = Find(window))
    SDL_SetWindowTitle(titled, title);
}

void SdlBackend::MoveWindow(int32 window, BPoint screenLeftTop)
{
  displayThread.Require("MoveWindow");
  if (SDL_Window* moved = Find(window))
    SDL_SetWindowPosition(moved, static_cast<int>(screenLeftTop.x), static_cast<int>(screenLeftTop.y));
}

// The change comes back through HandleWindowEvent as Exposed, which asks for the contents to be
// presented again at the new size.
void SdlBackend::ResizeWindow(int32 window, int32 width, int32 height)
{
  displayThread.Require("ResizeWindow");
  if (SDL_Window* resized = Find(window))
    SDL_SetWindowSize(resized, width, height);
}

void SdlBackend::SetResizable(int32 window, bool resizable)
{
  displayThread.Require("SetResizable");
  if (SDL_Window* changed = Find(window))
    SDL_SetWindowResizable(changed, resizable ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::ActivateWindow(int32 window)
{
  displayThread.Require("ActivateWindow");
  // On X11 this raises the window and sets the input focus to it.
  if (SDL_Window* raised = Find(window))
    SDL_RaiseWindow(raised);
}

// Built from SDL's position and size, with inclusive edges: a window at 100, 50 of 200 by 80 gives
// 100, 50, 299, 129. An unknown window gives a default BRect.
BRect SdlBackend::WindowFrame(int32 window)
{
  displayThread.Require("WindowFrame");
  SDL_Window* known = Find(window);
  if (known == nullptr)
    return BRect();
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  SDL_GetWindowPosition(known, &x, &y);
  SDL_GetWindowSize(known, &width, &height);
  return BRect(x, y, x + width - 1, y + height - 1);
}

// Copies the given rectangles from the server's frame into the window's surface in memory. Nothing
// shows until Present is called for the same window.
void SdlBackend::CopyPixels(int32 window, const FrameView& frame, std::span<const BRect> rects)
{
  displayThread.Require("CopyPixels");
  SDL_Window* target = Find(window);
  if (target == nullptr)
    return;
  // Remade by SDL after a size change.
  SDL_Surface* surface = SDL_GetWindowSurface(target);
  if (surface == nullptr)
    return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
    return;
  // Frame and surface can differ in size while a resize is under way, so each rectangle is cut to
  // what both have. With a frame 300 wide and a surface 200 wide, the last column copied is 199.
  BRect both(0, 0, std::min(frame.width, surface->w) - 1, std::min(frame.height, surface->h) - 1);
  for (const BRect& rect : rects) {
    BRect copy = rect & both;
    if (!copy.IsValid())
      continue;
    int32 left = static_cast<int32>(copy.left);
    int32 top = static_cast<int32>(copy.top);
    // The frame has 4 bytes a pixel: left 10, top 2 with 1200 bytes a row starts at 2 * 1200 + 40
    // = 2440. The surface has its own row length and pixel size, so its offset is worked out
    // separately.
    const uint8* from = frame.pixels + static_cast<size_t>(top) * frame.bytesPerRow + left * 4;
    uint8* to = static_cast<uint8*>(surface->pixels) + static_cast<size_t>(top) * surface->pitch +
                left * surface->format->BytesPerPixel;
    // A plain row copy for the usual 32-bit surface; converts for any other.
    SDL_ConvertPixels(copy.IntegerWidth() + 1, copy.IntegerHeight() + 1, SDL_PIXELFORMAT_RGB888,
                      from, frame.bytesPerRow, surface->format->format, to, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface))
    SDL_UnlockSurface(surface);
}

// Shows what CopyPixels put in the surface, cutting each rectangle to the surface and leaving out
// those that miss it. updateRects is a member so that its storage is reused from one call to the
// next.
void SdlBackend::Present(int32 window, std::span<const BRect> rects)
{
  displayThread.Require("Present");
  SDL_Window* target = Find(window);
  if (target == nullptr)
    return;
  SDL_Surface* surface = SDL_GetWindowSurface(target);
  if (surface == nullptr)
    return;
  BRect bounds(0, 0, surface->w - 1, surface->h - 1);
  updateRects.clear();
  for (const BRect& rect : rects) {
    BRect shown = rect & bounds;
    if (shown.IsValid())
      updateRects.push_back({static_cast<int>(shown.left), static_cast<int>(shown.top),
                             shown.IntegerWidth() + 1, shown.IntegerHeight() + 1});
  }
  if (!updateRects.empty())
    SDL_UpdateWindowSurfaceRects(target, updateRects.data(), static_cast<int>(updateRects.size()));
}

void SdlBackend::SetCursor(const CursorBitmap& bitmap)
{
  displayThread.Require("SetCursor");
  // A linear search is enough for so short a list. A hit does not move the entry, so what goes
  // first is the cursor made longest ago, not the one unused longest.
  auto cached = std::find_if(bitmapCursors.begin(), bitmapCursors.end(),
                             [&bitmap](const auto& entry) { return entry.first == bitmap; });
  if (cached == bitmapCursors.end()) {
    // SDL draws a data bit of 1 black whatever the mask; the kit's image bit
    // counts only where the mask is set.
    uint8 data[32];
    for (size_t i = 0; i < sizeof data; ++i)
      data[i] = bitmap.image[i] & bitmap.mask[i];
    // Made before the cache is touched: if SDL fails, the cached cursors and the current one stay
    // as they are.
    CursorPtr made(SDL_CreateCursor(data, bitmap.mask, 16, 16, bitmap.hotX, bitmap.hotY));
    if (made == nullptr)
      return;
    if (bitmapCursors.size() == MaxBitmapCursors)
      bitmapCursors.erase(bitmapCursors.begin());
    bitmapCursors.emplace_back(bitmap, std::move(made));
    cached = std::prev(bitmapCursors.end());
  }
  SDL_SetCursor(cached->second.get());
}

void SdlBackend::SetCursor(SystemCursor cursor)
{
  displayThread.Require("SetCursor");
  // Each system cursor is made at first use and kept until Close. A failed attempt leaves the slot
  // null, so the next call tries again.
  CursorPtr& made = systemCursors[static_cast<size_t>(cursor)];
  if (made == nullptr)
    made.reset(SDL_CreateSystemCursor(cursor == SystemCursor::Hand ? SDL_SYSTEM_CURSOR_HAND
                                                                   : SDL_SYSTEM_CURSOR_ARROW));
  if (made != nullptr)
    SDL_SetCursor(made.get());
}

void SdlBackend::WaitForEvents(bigtime_t deadline, Listener& listener)
{
  displayThread.Require("WaitForEvents");
  SDL_Event event;
  bigtime_t now = MonotonicNow();
  int got = 0;
  // A deadline already reached only polls. One too far off for SDL's int of milliseconds waits
  // without a limit. Otherwise microseconds are rounded up, so 1500 waits 2 ms; rounding down
  // would turn the last 500 into a timeout of 0 and make the caller spin until the deadline.
  if (deadline <= now)
    got = SDL_PollEvent(&event);
  else if (deadline - now >= static_cast<bigtime_t>(INT_MAX) * 1000)
    got = SDL_WaitEvent(&event);
  else
    got = SDL_WaitEventTimeout(&event, static_cast<int>((deadline - now + 999) / 1000));
  // What is queued now, without pumping again: a flood of motion cannot
  // keep the server from its commands and frames.
  while (got > 0) {
    Handle(event, listener);
    got = SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

// Has no thread check, as SDL_PushEvent may be called from any thread. The event's arrival is what
// ends the wait; Handle then discards it.
void SdlBackend::Wake()
{
  SDL_Event event = {};
  event.type = wakeEvent;
  // Fails only with the queue full, and then the display thread is awake.
  SDL_PushEvent(&event);
}

// SDL gives positions relative to the window. With the window at 100, 50, an event at 5, 7 is at
// 105, 57 on the screen. If the window is gone, the pointer's present position is used instead.
BPoint SdlBackend::ScreenPoint(uint32 sdlWindow, int32 x, int32 y) const
{
  if (SDL_Window* known = SDL_GetWindowFromID(sdlWindow)) {
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(known, &left, &top);
    return BPoint(left + x, top + y);
  }
  return PointerOnScreen();
}

void SdlBackend::Handle(const SDL_Event& event, Listener& listener)
{
  using Kind = BackendEvent::Kind;
  // Tested apart from the switch because the number is known only at run time and cannot be a case
  // label.
  if (event.type == wakeEvent)
    return;
  switch (event.type) {
  case SDL_MOUSEMOTION: {
    // Motion carries the full button state, so it replaces heldButtons and corrects any press or
    // release that was not seen.
    heldButtons = Buttons(event.motion.state);
    BackendEvent moved = MakeEvent(Kind::MouseMoved, IdOf(event.motion.windowID));
    moved.input.screenWhere = ScreenPoint(event.motion.windowID, event.motion.x, event.motion.y);
    moved.input.buttons = heldButtons;
    listener.HandleEvent(moved);
    return;
  }
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    int32 bit = ButtonBit(event.button.button);
    if (bit == 0)
      return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // The event reports the buttons held after the change: a press includes its own button, a
    // release does not. Releasing the primary button while the secondary is down reports the
    // secondary alone.
    heldButtons = down ? heldButtons | bit : heldButtons & ~bit;
    BackendEvent pressed = MakeEvent(down ? Kind::MouseDown : Kind::MouseUp, IdOf(event.button.windowID));
    pressed.input.screenWhere = ScreenPoint(event.button.windowID, event.button.x, event.button.y);
    pressed.input.buttons = heldButtons;
    pressed.input.clicks = down ? event.button.clicks : 0;
    listener.HandleEvent(pressed);
    return;
  }
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    HandleKey(event.key, listener);
    return;
  case SDL_TEXTINPUT:
    HandleText(event.text.text, event.text.windowID, listener);
    return;
  case SDL_WINDOWEVENT:
    HandleWindowEvent(event.window, listener);
    return;
  default:
    // SDL_QUIT among them: each window's close box is its own request.
    return;
  }
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& event, Listener& listener)
{
  using Kind = BackendEvent::Kind;
  // Events can still be queued for a window already destroyed; its id is then unknown and they are
  // dropped.
  int32 window = IdOf(event.windowID);
  if (window == 0)
    return;
  switch (event.event) {
  case SDL_WINDOWEVENT_CLOSE:
    listener.HandleEvent(MakeEvent(Kind::CloseRequested, window));
    return;
  case SDL_WINDOWEVENT_RESIZED: {
    // Only the user's and the window manager's resizes; SDL_SetWindowSize
    // gives SIZE_CHANGED alone.
    BackendEvent resized = MakeEvent(Kind::Resized, window);
    resized.input.width = event.data1;
    resized.input.height = event.data2;
    listener.HandleEvent(resized);
    return;
  }
  case SDL_WINDOWEVENT_SIZE_CHANGED:
    // The old surface is gone; the new one holds nothing yet.
    SDL_GetWindowSurface(Find(window));
    listener.HandleEvent(MakeEvent(Kind::Exposed, window));
    return;
  case SDL_WINDOWEVENT_EXPOSED:
    listener.HandleEvent(MakeEvent(Kind::Exposed, window));
    return;
  case SDL_WINDOWEVENT_MOVED: {
    BackendEvent moved = MakeEvent(Kind::Moved, window);
    moved.input.screenWhere = BPoint(event.data1, event.data2);
    listener.HandleEvent(moved);
    return;
  }
  case SDL_WINDOWEVENT_LEAVE: {
    // SDL's leave event has no position or buttons, so the pointer is asked for and the buttons
    // are those last recorded by Handle.
    BackendEvent left = MakeEvent(Kind::MouseLeft, window);
    left.input.screenWhere = PointerOnScreen();
    left.input.buttons = heldButtons;
    listener.HandleEvent(left);
    return;
  }
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    listener.HandleEvent(MakeEvent(Kind::FocusGained, window));
    return;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    listener.HandleEvent(MakeEvent(Kind::FocusLost, window));
    return;
  default:
    return;
  }
}

// A press that should type text is held in pendingKey until SDL's text event brings the real
// characters. Every other key goes to the listener at once, among them releases, control keys and
// presses with Ctrl, Alt or GUI.
void SdlBackend::HandleKey(const SDL_KeyboardEvent& event, Listener& listener)
{
  // A press still held goes out before this event, so the listener gets keys in the order they
  // were struck and a press before its release.
  FlushPendingKey(listener);
  bool down = event.type == SDL_KEYDOWN;
  BackendEvent key = MakeEvent(down ? BackendEvent::Kind::KeyDown : BackendEvent::Kind::KeyUp,
                               IdOf(event.windowID));
  key.input.key = event.keysym.scancode;
  key.input.modifiers = Modifiers(event.keysym.mod);
  SDL_Keycode code = event.keysym.sym;
  bool typesText = false;
  // Control keys come first because some, such as Delete at 0x7f, would also pass the test for a
  // character below. The length is given since the single byte has no terminator.
  if (uint8 control = ControlByte(code); control != 0) {
    key.input.bytes = BString(reinterpret_cast<const char*>(&control), 1);
    key.input.rawChar = control;
  } else if (code >= 0x20 && (code & SDLK_SCANCODE_MASK) == 0) {
    // The key's own character, in case no text comes.
    key.input.bytes = Utf8(static_cast<uint32>(code));
    key.input.rawChar = code;
    // With Ctrl, Alt or GUI down the press is taken as a shortcut and does not wait for text:
    // Ctrl+C is sent at once with the byte c.
    typesText = down && (event.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
  }
  if (typesText) {
    pendingKey = std::move(key);
    return;
  }
  listener.HandleEvent(key);
}

// The text replaces only the bytes of the held press; its time, scancode, rawChar and modifiers
// stay. Shift+A is held as "a" and goes out with bytes "A" and rawChar still 0x61.
void SdlBackend::HandleText(const char* text, uint32 sdlWindow, Listener& listener)
{
  if (pendingKey.has_value()) {
    pendingKey->input.bytes = text;
    listener.HandleEvent(*pendingKey);
    pendingKey.reset();
    return;
  }
  // Text without a key, from an input method.
  BackendEvent typed = MakeEvent(BackendEvent::Kind::KeyDown, IdOf(sdlWindow));
  typed.input.bytes = text;
  listener.HandleEvent(typed);
}

// Sends the held press with the key's own character, as no text arrived to replace it. Does
// nothing when no press is held.
void SdlBackend::FlushPendingKey(Listener& listener)
{
  if (!pendingKey.has_value())
    return;
  listener.HandleEvent(*pendingKey);
  pendingKey.reset();
}
