/*
 * Plays a display in memory: windows, pixels, cursor, clipboard and drags are plain records that
 * other threads can read back, and events come from the Inject methods. One mutex guards that
 * state and one condition variable wakes those who wait on it. Injected events queue up until
 * WaitForEvents, on the display thread, takes the queue and hands it to the listener with the
 * mutex released. Present copies pixels the other way and wakes WaitForPresentCount. Open has to
 * come first, because it records the thread that the display's calls are then checked against.
 */
#include "HeadlessBackend.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "Damage.h"
#include "DisplayServer.h"

namespace {

// Deadlines this far ahead count as none: waiting until them could overflow
// the clock's arithmetic.
constexpr bigtime_t Forever = std::numeric_limits<bigtime_t>::max() / 4;

// The caller holds the lock, and ready runs with it held. The answer is what ready said last, so a
// wait that timed out can still return true.
template <typename Predicate>
bool WaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
               bigtime_t deadline, Predicate ready)
{
  if (deadline >= Forever) {
    condition.wait(lock, ready);
    return true;
  }
  // A deadline that has passed makes this a poll: ready is asked once and the lock is never let
  // go.
  if (deadline <= MonotonicNow())
    return ready();
  auto until = std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline));
  return condition.wait_until(lock, until, ready);
}

} // namespace

std::unique_ptr<DisplayBackend> MakeDisplayBackend()
{
  return std::make_unique<HeadlessBackend>();
}

HeadlessBackend& HeadlessBackend::Default()
{
  // Sound because this library's MakeDisplayBackend made it.
  return static_cast<HeadlessBackend&>(DisplayServer::Default().Device());
}

void HeadlessBackend::SetScreenFrame(BRect frame)
{
  std::scoped_lock guard(lock);
  screen = frame;
}

void HeadlessBackend::SetDisplayAvailable(bool available)
{
  std::scoped_lock guard(lock);
  displayAvailable = available;
}

void HeadlessBackend::SetScale(float newScale)
{
  BackendEvent event;
  event.kind = BackendEvent::Kind::ScaleChanged;
  {
    std::scoped_lock guard(lock);
    if (newScale == scale)
      return;
    scale = newScale;
  }
  // Inject takes the same mutex, which is why the block above has ended by now.
  Inject(std::move(event));
}

float HeadlessBackend::Scale()
{
  displayThread.Require("Scale");
  std::scoped_lock guard(lock);
  return scale;
}

void HeadlessBackend::SetReadsLater(bool later)
{
  std::scoped_lock guard(lock);
  readsLater = later;
}

void HeadlessBackend::SetPresentsFromAnyThread(bool fromAnyThread)
{
  std::scoped_lock guard(lock);
  // Open copies this into the value in use, so a change takes effect at the next opening and not
  // in the middle of one.
  presentsFromAnyThreadAsked = fromAnyThread;
}

bool HeadlessBackend::PresentsFromAnyThread() const
{
  std::scoped_lock guard(lock);
  return presentsFromAnyThread;
}

// The lock must be held for as long as the pointer is used, since another thread could erase the
// window.
HeadlessBackend::Window* HeadlessBackend::Find(int32 window)
{
  auto found = windows.find(window);
  return found == windows.end() ? nullptr : &found->second;
}

const HeadlessBackend::Window* HeadlessBackend::Find(int32 window) const
{
  auto found = windows.find(window);
  return found == windows.end() ? nullptr : &found->second;
}

// Gives the window's pixels the size of its frame; the lock must be held. BRect's edges are
// inclusive, so a frame from 0 to 99 has an IntegerWidth of 99 and is 100 pixels wide.
void HeadlessBackend::FitPixels(Window& window)
{
  HeadlessFrame& frame = window.frame;
  int32 width = window.state.frame.IntegerWidth() + 1;
  int32 height = window.state.frame.IntegerHeight() + 1;
  if (width == frame.width && height == frame.height)
    return;
  // The new pixels start as 0 and take over the common top left part: from 100 x 50 to 80 x 60, 80
  // pixels of each of the 50 rows are kept and the last 10 rows stay 0.
  std::vector<uint32> fitted(static_cast<size_t>(width) * height);
  for (int32 y = 0; y < std::min(height, frame.height); ++y)
    std::copy_n(&frame.pixels[static_cast<size_t>(y) * frame.width], std::min(width, frame.width),
                &fitted[static_cast<size_t>(y) * width]);
  frame.pixels.swap(fitted);
  frame.width = width;
  frame.height = height;
}

void HeadlessBackend::Inject(BackendEvent event)
{
  event.input.when = MonotonicNow();
  {
    std::scoped_lock guard(lock);
    events.push_back(std::move(event));
  }
  changed.notify_all();
}

void HeadlessBackend::InjectMouse(BackendEvent::Kind kind, int32 window, BPoint where,
                                  int32 pressed, int32 released, int32 clicks, float wheelY)
{
  BackendEvent event;
  event.kind = kind;
  event.window = window;
  event.input.clicks = clicks;
  event.input.wheelY = wheelY;
  event.input.when = MonotonicNow();
  {
    std::scoped_lock guard(lock);
    const Window* known = Find(window);
    // The point is given relative to the window: (5, 5) in a window at (100, 40) is (105, 45) on
    // the screen. For an unknown window it is taken as a screen point.
    event.input.screenWhere = where + (known != nullptr ? known->state.frame.LeftTop() : B_ORIGIN);
    // The buttons are bits, and the event carries those held after the change: with 1 held,
    // pressing 2 gives 3, and releasing 1 then leaves 2. Changing them and queuing the event under
    // one lock keeps the two in the same order.
    heldButtons = (heldButtons | pressed) & ~released;
    event.input.buttons = heldButtons;
    events.push_back(std::move(event));
  }
  changed.notify_all();
}

void HeadlessBackend::InjectMouseDown(int32 window, BPoint where, int32 buttons, int32 clicks)
{
  InjectMouse(BackendEvent::Kind::MouseDown, window, where, buttons, 0, clicks);
}

void HeadlessBackend::InjectMouseUp(int32 window, BPoint where, int32 buttons)
{
  InjectMouse(BackendEvent::Kind::MouseUp, window, where, 0, buttons, 0);
}

void HeadlessBackend::InjectMouseMoved(int32 window, BPoint where)
{
  InjectMouse(BackendEvent::Kind::MouseMoved, window, where, 0, 0, 0);
}

void HeadlessBackend::InjectMouseWheel(int32 window, BPoint where, float deltaY)
{
  InjectMouse(BackendEvent::Kind::MouseWheel, window, where, 0, 0, 0, deltaY);
}

void HeadlessBackend::InjectMouseLeft(int32 window)
{
  BackendEvent event;
  event.kind = BackendEvent::Kind::MouseLeft;
  event.window = window;
  Inject(std::move(event));
}

void HeadlessBackend::InjectKey(BackendEvent::Kind kind, int32 window, const char* bytes,
                                int32 key, int32 modifiers)
{
  BackendEvent event;
  event.kind = kind;
  event.window = window;
  event.input.bytes = bytes;
  event.input.key = key;
  // Only the first byte, made unsigned so that one above 127 does not turn negative: a two-byte C3
  // A9 gives 0xC3.
  event.input.rawChar = static_cast<uint8>(event.input.bytes.ByteAt(0));
  event.input.modifiers = modifiers;
  Inject(std::move(event));
}

void HeadlessBackend::InjectKeyDown(int32 window, const char* bytes, int32 key, int32 modifiers)
{
  InjectKey(BackendEvent::Kind::KeyDown, window, bytes, key, modifiers);
}

void HeadlessBackend::InjectKeyUp(int32 window, const char* bytes, int32 key, int32 modifiers)
{
  InjectKey(BackendEvent::Kind::KeyUp, window, bytes, key, modifiers);
}

void HeadlessBackend::InjectResize(int32 window, int32 width, int32 height)
{
  BackendEvent event;
  event.kind = BackendEvent::Kind::Resized;
  event.window = window;
  event.input.width = std::clamp(width, 1, WindowSpec::MaxSide);
  event.input.height = std::clamp(height, 1, WindowSpec::MaxSide);
  {
    // The frame changes before the event is queued, so a listener that hears of the new size finds
    // WindowFrame agreeing. The event goes out even for an unknown window.
    std::scoped_lock guard(lock);
    if (Window* known = Find(window)) {
      BRect& frame = known->state.frame;
      frame.right = frame.left + event.input.width - 1;
      frame.bottom = frame.top + event.input.height - 1;
      FitPixels(*known);
    }
  }
  Inject(std::move(event));
}

void HeadlessBackend::InjectMove(int32 window, BPoint screenLeftTop)
{
  BackendEvent event;
  event.kind = BackendEvent::Kind::Moved;
  event.window = window;
  event.input.screenWhere = screenLeftTop;
  {
    std::scoped_lock guard(lock);
    if (Window* known = Find(window))
      known->state.frame.OffsetTo(screenLeftTop);
  }
  Inject(std::move(event));
}

void HeadlessBackend::InjectClose(int32 window)
{
  BackendEvent event;
  event.kind = BackendEvent::Kind::CloseRequested;
  event.window = window;
  Inject(std::move(event));
}

void HeadlessBackend::InjectDestroyed(int32 window)
{
  BackendEvent event;
  event.kind = BackendEvent::Kind::Destroyed;
  event.window = window;
  {
    std::scoped_lock guard(lock);
    // The window goes at once, not when the event is handed over: a Present in between finds
    // nothing and returns false.
    windows.erase(window);
    if (pointerHolder == window)
      pointerHolder = 0;
  }
  Inject(std::move(event));
}

void HeadlessBackend::InjectFocus(int32 window, bool focused)
{
  BackendEvent event;
  event.kind = focused ? BackendEvent::Kind::FocusGained : BackendEvent::Kind::FocusLost;
  event.window = window;
  Inject(std::move(event));
}

void HeadlessBackend::InjectExposed(int32 window)
{
  BackendEvent event;
  event.kind = BackendEvent::Kind::Exposed;
  event.window = window;
  Inject(std::move(event));
}

void HeadlessBackend::InjectClipboardTaken()
{
  {
    std::scoped_lock guard(lock);
    // A flag and not a queued event: taken twice before the next wait, the clipboard is reported
    // lost once, and not at all when it was not owned.
    clipboardTaken = true;
  }
  changed.notify_all();
}

void HeadlessBackend::InjectDirectSave(std::string uri)
{
  {
    std::scoped_lock guard(lock);
    saves.push_back(std::move(uri));
  }
  changed.notify_all();
}

void HeadlessBackend::InjectFrameRead(int32 window)
{
  BackendEvent event;
  event.kind = BackendEvent::Kind::FrameRead;
  event.window = window;
  Inject(std::move(event));
}

HeadlessWindowState HeadlessBackend::StateOf(int32 window) const
{
  std::scoped_lock guard(lock);
  const Window* known = Find(window);
  return known != nullptr ? known->state : HeadlessWindowState();
}

HeadlessFrame HeadlessBackend::FrameOf(int32 window) const
{
  std::scoped_lock guard(lock);
  const Window* known = Find(window);
  return known != nullptr ? known->frame : HeadlessFrame();
}

std::vector<BRect> HeadlessBackend::TakePresented(int32 window)
{
  std::scoped_lock guard(lock);
  Window* known = Find(window);
  return known != nullptr ? std::exchange(known->presented, {}) : std::vector<BRect>();
}

int32 HeadlessBackend::PresentCount(int32 window) const
{
  std::scoped_lock guard(lock);
  const Window* known = Find(window);
  return known != nullptr ? known->presents : 0;
}

bool HeadlessBackend::WaitForPresentCount(int32 window, int32 count, bigtime_t timeout) const
{
  std::unique_lock guard(lock);
  // A window that does not exist yet counts as not ready, so the wait can begin before it is
  // created.
  return WaitUntil(changed, guard, MonotonicNow() + timeout, [&] {
    const Window* known = Find(window);
    return known != nullptr && known->presents >= count;
  });
}

HeadlessCursor HeadlessBackend::Cursor() const
{
  std::scoped_lock guard(lock);
  return cursor;
}

HeadlessClipboard HeadlessBackend::Clipboard() const
{
  std::scoped_lock guard(lock);
  return clipboard;
}

HeadlessDrag HeadlessBackend::Drag() const
{
  std::scoped_lock guard(lock);
  return drag;
}

int32 HeadlessBackend::WakeCount() const
{
  std::scoped_lock guard(lock);
  return wakes;
}

// Must not run on the display thread, which alone moves waits forward.
bool HeadlessBackend::WaitUntilServed(bigtime_t timeout)
{
  std::unique_lock guard(lock);
  // The wait in progress may already have taken the events; the next one
  // takes any that are still queued, hands them over before the one after
  // it, and the server's round runs in between.
  const int64 wanted = waits + 2;
  // Raising waitsWanted makes WaitForEvents return even without events. With waits at 5, wanted is
  // 7: waits 5 and 6 end at once, and the start of wait 7 satisfies this call. The maximum keeps a
  // higher number asked for by another thread.
  waitsWanted = std::max(waitsWanted, wanted);
  changed.notify_all();
  return WaitUntil(changed, guard, MonotonicNow() + timeout, [&] { return waits >= wanted; });
}

status_t HeadlessBackend::Open(BString& whyNot)
{
  std::scoped_lock guard(lock);
  if (!displayAvailable) {
    whyNot = "cannot open a display: the headless display is set to be unavailable";
    return B_ERROR;
  }
  // From here on the calling thread is the display thread. Events injected before this are not
  // cleared below, so the first wait hands them over.
  displayThread.Record();
  presentsFromAnyThread = presentsFromAnyThreadAsked;
  wakes = 0;
  woken = false;
  heldButtons = 0;
  cursor = HeadlessCursor();
  clipboard = HeadlessClipboard();
  clipboardTaken = false;
  drag = HeadlessDrag();
  saves.clear();
  return B_OK;
}

void HeadlessBackend::Close()
{
  displayThread.Require("Close");
  std::scoped_lock guard(lock);
  windows.clear();
  events.clear();
  save = nullptr;
  pointerHolder = 0;
  displayThread.Forget();
}

BRect HeadlessBackend::ScreenFrame()
{
  displayThread.Require("ScreenFrame");
  std::scoped_lock guard(lock);
  return screen;
}

status_t HeadlessBackend::CreateWindow(int32 window, const WindowSpec& windowSpec, BString&)
{
  displayThread.Require("CreateWindow");
  std::scoped_lock guard(lock);
  // A number already in use keeps its record: the fields below are overwritten and the counts go
  // on.
  Window& made = windows[window];
  made.state.exists = true;
  made.state.frame = windowSpec.frame;
  made.state.title = windowSpec.title;
  made.state.resizable = windowSpec.resizable;
  made.state.popup = windowSpec.popup;
  made.state.modal = windowSpec.modal;
  made.state.kind = windowSpec.kind;
  // Room for the rectangles kept plus Damage::MaxRects more, because Present appends first and
  // trims afterwards.
  made.presented.reserve(MaxPresented + Damage::MaxRects);
  FitPixels(made);
  return B_OK;
}

void HeadlessBackend::DestroyWindow(int32 window)
{
  displayThread.Require("DestroyWindow");
  std::scoped_lock guard(lock);
  windows.erase(window);
  // As on a real display, a grab ends with its window's showing.
  if (pointerHolder == window)
    pointerHolder = 0;
}

void HeadlessBackend::ShowWindow(int32 window)
{
  ChangeState("ShowWindow", window, [](HeadlessWindowState& state) { state.shown = true; });
}

void HeadlessBackend::HideWindow(int32 window)
{
  displayThread.Require("HideWindow");
  std::scoped_lock guard(lock);
  if (Window* known = Find(window))
    known->state.shown = false;
  if (pointerHolder == window)
    pointerHolder = 0;
}

void HeadlessBackend::SetTitle(int32 window, const char* title)
{
  ChangeState("SetTitle", window, [&](HeadlessWindowState& state) { state.title = title; });
}

void HeadlessBackend::MoveWindow(int32 window, BPoint screenLeftTop)
{
  ChangeState("MoveWindow", window,
              [&](HeadlessWindowState& state) { state.frame.OffsetTo(screenLeftTop); });
}

// Queues no event, unlike InjectResize, and takes the size as given, so both sides must be at
// least 1.
void HeadlessBackend::ResizeWindow(int32 window, int32 width, int32 height)
{
  displayThread.Require("ResizeWindow");
  std::scoped_lock guard(lock);
  Window* known = Find(window);
  if (known == nullptr)
    return;
  known->state.frame.right = known->state.frame.left + width - 1;
  known->state.frame.bottom = known->state.frame.top + height - 1;
  FitPixels(*known);
}

void HeadlessBackend::SetResizable(int32 window, bool resizable)
{
  ChangeState("SetResizable", window,
              [&](HeadlessWindowState& state) { state.resizable = resizable; });
}

void HeadlessBackend::ActivateWindow(int32 window)
{
  ChangeState("ActivateWindow", window, [](HeadlessWindowState& state) { ++state.activations; });
}

void HeadlessBackend::FocusWindow(int32 window)
{
  ChangeState("FocusWindow", window, [](HeadlessWindowState& state) { ++state.focusRequests; });
}

void HeadlessBackend::RaiseWindow(int32 window)
{
  ChangeState("RaiseWindow", window, [](HeadlessWindowState& state) { ++state.raises; });
}

void HeadlessBackend::SetOwner(int32 window, int32 owner)
{
  ChangeState("SetOwner", window, [&](HeadlessWindowState& state) { state.owner = owner; });
}

bool HeadlessBackend::GrabPointer(int32 window)
{
  displayThread.Require("GrabPointer");
  std::scoped_lock guard(lock);
  // Letting go, with 0, works even when another program holds the pointer. A refusal leaves the
  // earlier holder in place.
  if (window != 0 && (pointerHeldElsewhere || Find(window) == nullptr))
    return false;
  pointerHolder = window;
  return true;
}

void HeadlessBackend::SetPointerHeldElsewhere(bool held)
{
  std::scoped_lock guard(lock);
  pointerHeldElsewhere = held;
}

int32 HeadlessBackend::PointerHolder() const
{
  std::scoped_lock guard(lock);
  return pointerHolder;
}

BRect HeadlessBackend::WindowFrame(int32 window)
{
  displayThread.Require("WindowFrame");
  std::scoped_lock guard(lock);
  const Window* known = Find(window);
  return known != nullptr ? known->state.frame : BRect();
}

bool HeadlessBackend::Present(int32 window, const FrameView& frame, std::span<const BRect> rects)
{
  bool later = false;
  {
    std::scoped_lock guard(lock);
    if (!presentsFromAnyThread)
      displayThread.Require("Present");
    Window* known = Find(window);
    if (known == nullptr)
      return false;
    CopyPixels(*known, frame, rects);
    std::vector<BRect>& presented = known->presented;
    presented.insert(presented.end(), rects.begin(), rects.end());
    // Nobody may be reading them: keep the newest, without growing for ever.
    if (presented.size() > MaxPresented)
      presented.erase(presented.begin(), presented.end() - MaxPresented);
    // Counted after the pixels and rectangles are in and under the same lock, so whoever waited
    // for this count finds them.
    ++known->presents;
    later = readsLater;
  }
  changed.notify_all();
  return later;
}

void HeadlessBackend::CopyPixels(Window& known, const FrameView& frame, std::span<const BRect> rects)
{
  HeadlessFrame& target = known.frame;
  // Frame and window can differ in size, so only their common part is copied: a 100 x 80 frame in
  // a 90 x 100 window is cut to (0, 0, 89, 79). If a side is 0, this rectangle is invalid and
  // nothing is copied.
  BRect both(0, 0, std::min(frame.width, target.width) - 1, std::min(frame.height, target.height) - 1);
  for (const BRect& rect : rects) {
    BRect copy = rect & both;
    if (!copy.IsValid())
      continue;
    int32 left = static_cast<int32>(copy.left);
    int32 width = copy.IntegerWidth() + 1;
    // Source rows are bytesPerRow bytes apart, the window's are its width in pixels of 4 bytes.
    // For columns 10 to 19, each row copies 40 bytes starting 40 bytes in.
    for (int32 y = static_cast<int32>(copy.top); y <= static_cast<int32>(copy.bottom); ++y)
      std::memcpy(&target.pixels[static_cast<size_t>(y) * target.width + left],
                  frame.pixels + static_cast<size_t>(y) * frame.bytesPerRow + left * 4,
                  static_cast<size_t>(width) * 4);
  }
}

void HeadlessBackend::SetIcon(std::span<const uint32> newIcon)
{
  displayThread.Require("SetIcon");
  std::scoped_lock guard(lock);
  icon.assign(newIcon.begin(), newIcon.end());
}

std::vector<uint32> HeadlessBackend::Icon() const
{
  std::scoped_lock guard(lock);
  return icon;
}

void HeadlessBackend::SetCursor(const CursorBitmap& bitmap)
{
  displayThread.Require("SetCursor");
  std::scoped_lock guard(lock);
  ++cursor.changes;
  cursor.system = false;
  cursor.bitmap = bitmap;
}

void HeadlessBackend::SetCursor(SystemCursor systemCursor)
{
  displayThread.Require("SetCursor");
  std::scoped_lock guard(lock);
  ++cursor.changes;
  cursor.system = true;
  cursor.systemCursor = systemCursor;
}

void HeadlessBackend::SetClipboard(std::shared_ptr<const BString> text)
{
  displayThread.Require("SetClipboard");
  std::scoped_lock guard(lock);
  clipboard.owned = true;
  // Null text still takes the clipboard over, but offers nothing to paste.
  clipboard.hasText = text != nullptr;
  clipboard.text = text != nullptr ? *text : BString();
  ++clipboard.offers;
  // A loss injected before this concerned the old text and must not take the new one away.
  clipboardTaken = false;
}

void HeadlessBackend::StartDrag(int32 window, const DragOffer& offer, DirectSave directSave)
{
  displayThread.Require("StartDrag");
  // Set without the lock, since Close and WaitForEvents, which also use it, run on the display
  // thread too.
  save = std::move(directSave);
  std::scoped_lock guard(lock);
  ++drag.drags;
  drag.window = window;
  drag.offer = offer;
  drag.answers.clear();
}

void HeadlessBackend::WaitForEvents(bigtime_t deadline, Listener& listener)
{
  displayThread.Require("WaitForEvents");
  bool taken = false;
  std::vector<std::string> asked;
  {
    std::unique_lock guard(lock);
    // Counted and announced before waiting, since WaitUntilServed watches for the start of a wait.
    ++waits;
    changed.notify_all();
    WaitUntil(changed, guard, deadline, [this] {
      return woken || !events.empty() || clipboardTaken || !saves.empty() || waits < waitsWanted;
    });
    woken = false;
    // handing is empty here, so the swap leaves an empty queue. The listener must not call
    // WaitForEvents again, which would swap away the list being walked.
    handing.swap(events);
    taken = std::exchange(clipboardTaken, false) && clipboard.owned;
    if (taken) {
      clipboard.owned = false;
      clipboard.hasText = false;
      clipboard.text = "";
    }
    asked.swap(saves);
  }
  // The lock is released, so the listener can call methods here that take it, and events injected
  // meanwhile wait for the next round.
  for (const BackendEvent& event : handing)
    listener.HandleEvent(event);
  handing.clear();
  if (taken)
    listener.ClipboardLost();
  for (const std::string& uri : asked) {
    // Without a drag there is no save to call, and the answer is false. The lock is taken only
    // afterwards, so save may call back into this class.
    const bool made = save != nullptr && save(uri);
    std::scoped_lock guard(lock);
    drag.answers.push_back(made);
  }
}

void HeadlessBackend::Wake()
{
  {
    std::scoped_lock guard(lock);
    // The flag stays set until a wait takes it, so a Wake that comes before the wait is not lost.
    woken = true;
    ++wakes;
  }
  changed.notify_all();
}
