/*
 * Carries calls from the program's threads to the display thread and the display's events back to
 * the windows. Submit queues commands under control, and RunCommands runs them on the display
 * thread; while the display is closed they wait for Open. Frames go another way: PostFrame
 * presents at once where it may, or queues the window's id for PresentFrames. WaitForEvents drives
 * both queues and the back-end, whose events arrive in HandleEvent and reach a window's sink
 * through Deliver. The windows map holds shared pointers, so a window in use outlives its removal.
 */
#include "DisplayServer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "FrameStore.h"
#include "SaveTarget.h"
#include "ScaledBackend.h"

namespace {

// Far off any screen, yet a position and a window's side beyond it, at any
// scale, stay whole numbers that a float holds exactly. A display that keeps
// positions in fewer bits bounds them itself.
constexpr float FarthestCoordinate = 1 << 20;

// NaN is caught first because clamp would let it through; infinities end at the farthest
// coordinate.
float WholeCoordinate(float value)
{
  if (std::isnan(value))
    return 0;
  return std::clamp(std::round(value), -FarthestCoordinate, FarthestCoordinate);
}

// Clamps before converting, since a double outside int32's range has no defined conversion. NaN
// would pass the clamp, so it becomes 1 beforehand.
int32 Side(double pixels)
{
  if (std::isnan(pixels))
    return 1;
  return static_cast<int32>(std::clamp(pixels, 1.0, static_cast<double>(WindowSpec::MaxSide)));
}

// Edges are included, hence the + 1: left 10.4 and right 19.6 round to 10 and 20, a width of 11.
// The width is measured from the clamped left, and an inverted frame comes out one pixel wide.
BRect WholeFrame(BRect frame)
{
  float left = WholeCoordinate(frame.left);
  float top = WholeCoordinate(frame.top);
  int32 width = Side(std::round(static_cast<double>(frame.right)) - left + 1);
  int32 height = Side(std::round(static_cast<double>(frame.bottom)) - top + 1);
  return BRect(left, top, left + width - 1, top + height - 1);
}

// Whether the words are one or more icons as _NET_WM_ICON lays them out.
bool IsIconData(std::span<const uint32> words)
{
  constexpr uint32 MaxIconSide = 1024;
  while (!words.empty()) {
    if (words.size() < 2)
      return false;
    const uint32 width = words[0], height = words[1];
    // An icon is its width, its height, then width times height words, so 16 by 16 takes 258.
    // Without the check on what remains, subspan below would reach past the end.
    if (width == 0 || height == 0 || width > MaxIconSide || height > MaxIconSide ||
        words.size() - 2 < static_cast<size_t>(width) * height)
      return false;
    words = words.subspan(2 + static_cast<size_t>(width) * height);
  }
  return true;
}

} // namespace

// What the server keeps for one window, whether or not the display is open. holdsPointer counts
// only for a popup.
struct DisplayServer::Window {
  Window(const WindowSpec& windowSpec, WindowSink* sink)
      : manners{windowSpec.kind, windowSpec.modal, windowSpec.popup,
                windowSpec.popup && windowSpec.holdsPointer},
        sink(sink)
  {
  }

  // Constant from creation, so it can be read from any thread without a lock.
  const WindowStack::Manners manners;
  // Shown on the display: its thread may present there itself.
  std::atomic<bool> shown{false};
  // Held while the sink is called, so that DestroyWindow waits for a call in
  // progress. Recursive, because a sink may destroy its own window.
  Guarded<WindowSink*, std::recursive_mutex> sink;
  FrameStore frame;
};

// The parameter hides the member of the same name and is empty once moved from, so the stack and
// the router are given this->backend.
DisplayServer::DisplayServer(std::unique_ptr<DisplayBackend> backend)
    : backend(std::make_unique<ScaledBackend>(std::move(backend))), stack(*this->backend, *this),
      router(*this->backend, stack, *this)
{
}

DisplayServer::~DisplayServer()
{
  if (displayThread.IsCurrent())
    Close();
}

// Made at the first call. Both port functions below return this one object, so windows made
// through either share ids, commands and display.
DisplayServer& DisplayServer::Default()
{
  static DisplayServer server(MakeDisplayBackend());
  return server;
}

DisplayBackend& DisplayServer::Device()
{
  return backend->Device();
}

ServerPort& server_port()
{
  return DisplayServer::Default();
}

AppServerPort& app_server_port()
{
  return DisplayServer::Default();
}

// The pointer returned keeps the window alive after the map's lock is released, even if
// DestroyWindow removes it meanwhile. Null for an unknown id.
std::shared_ptr<DisplayServer::Window> DisplayServer::Find(int32 window)
{
  auto known = windows.Lock();
  auto found = known->find(window);
  return found == known->end() ? nullptr : found->second;
}

// The window enters the map before its command is queued, so a frame posted right after the return
// finds it. The id comes back before the display has made anything; a failure there is only
// printed. The sink must live until DestroyWindow returns.
int32 DisplayServer::CreateWindow(const WindowSpec& windowSpec, WindowSink* sink)
{
  int32 id = nextId.fetch_add(1);
  WindowSpec made = windowSpec;
  made.frame = WholeFrame(windowSpec.frame);
  windows.Lock()->emplace(id, std::make_shared<Window>(made, sink));
  Submit([this, id, made] {
    BString whyNot;
    if (backend->CreateWindow(id, made, whyNot) != B_OK)
      std::fprintf(stderr, "display server: cannot make a window: %s\n", whyNot.String());
  });
  return id;
}

// Once this returns the sink is called no more: a caller that found the window earlier meets a
// null sink in Deliver. A second call for the same id finds nothing and does nothing.
void DisplayServer::DestroyWindow(int32 window)
{
  std::shared_ptr<Window> gone;
  {
    auto known = windows.Lock();
    auto found = known->find(window);
    if (found == known->end())
      return;
    gone = std::move(found->second);
    known->erase(found);
  }
  gone->shown = false;
  *gone->sink.Lock() = nullptr;
  Submit([this, window] {
    router.WindowHidden(window);
    backend->DestroyWindow(window);
    stack.Forget(window);
  });
}

void DisplayServer::ShowWindow(int32 window)
{
  Submit([this, window] {
    // Looked up when the command runs, not when it is queued: the window may have been destroyed
    // in between.
    std::shared_ptr<Window> shown = Find(window);
    if (shown == nullptr)
      return;
    stack.Show(window, shown->manners);
    // Set only after the stack has shown it, because from here on the window's own thread may
    // present without the display thread.
    shown->shown = true;
    // What it posted while hidden was kept back.
    if (shown->frame.DamageAll())
      QueueFrame(window);
  });
}

void DisplayServer::HideWindow(int32 window)
{
  Submit([this, window] {
    if (!stack.IsShown(window))
      return;
    // Cleared before hiding, so that later posts go to the queue, where PresentFrames holds them
    // back.
    if (std::shared_ptr<Window> hidden = Find(window))
      hidden->shown = false;
    router.WindowHidden(window);
    stack.Hide(window);
  });
}

void DisplayServer::SetTitle(int32 window, const char* title)
{
  // The title is copied: the caller's string may be gone when the command runs.
  Submit([this, window, title = BString(title)] { backend->SetTitle(window, title.String()); });
}

void DisplayServer::MoveTo(int32 window, BPoint screenLeftTop)
{
  BPoint leftTop(WholeCoordinate(screenLeftTop.x), WholeCoordinate(screenLeftTop.y));
  Submit([this, window, leftTop] { backend->MoveWindow(window, leftTop); });
}

void DisplayServer::ResizeTo(int32 window, int32 width, int32 height)
{
  Submit([this, window, width = Side(width), height = Side(height)] {
    backend->ResizeWindow(window, width, height);
  });
}

void DisplayServer::SetResizable(int32 window, bool resizable)
{
  Submit([this, window, resizable] { backend->SetResizable(window, resizable); });
}

void DisplayServer::PostFrame(int32 window, const std::shared_ptr<FrameBuffer>& frame,
                              std::span<const BRect> dirty)
{
  std::shared_ptr<Window> target = Find(window);
  if (target == nullptr)
    return;
  if (!target->frame.Post(frame, dirty))
    return;
  // Shown at once by the poster where the back-end allows it: the display
  // thread need not wake.
  if (target->shown && !displayThread.IsCurrent()) {
    // The shared lock is held throughout the present, so Close, which takes it exclusively, waits
    // for the present to end before it disconnects.
    if (auto direct = presentsDirectly.LockShared(); *direct) {
      target->frame.PresentTo(*backend, window);
      return;
    }
  }
  QueueFrame(window);
}

BRect DisplayServer::ScreenFrame()
{
  // A copy kept by Open and Rescale, because other threads may not ask the back-end.
  return control.Lock()->screenFrame;
}

void DisplayServer::StartDrag(int32 window, DragOffer offer, DragSaved saved)
{
  Submit([this, window, offer = std::move(offer), saved = std::move(saved)] {
    // Called when a drop target asks for a file. The answer true tells the target that the file is
    // there, so saved must have written it by the time it returns.
    backend->StartDrag(window, offer, [saved](std::string_view uri) {
      BString directory;
      BString name;
      if (MakeSaveTarget(uri, &directory, &name) != B_OK)
        return false;
      saved(directory, name);
      return true;
    });
  });
}

status_t DisplayServer::Open(BString& whyNot)
{
  {
    if (control.Lock()->open) {
      whyNot = "the display is open already";
      return B_NOT_ALLOWED;
    }
  }
  // Recorded before the back-end opens and forgotten if that fails, so a later attempt may come
  // from another thread.
  displayThread.Record();
  if (status_t status = backend->Open(whyNot); status != B_OK) {
    displayThread.Forget();
    return status;
  }
  BRect screen = backend->ScreenFrame();
  std::vector<uint32> openingIcon;
  {
    auto use = control.Lock();
    use->open = true;
    use->screenFrame = screen;
    // The icon outlives Close, which drops the queued commands, so each opening sets it anew. It
    // is copied out to call the back-end without holding control.
    openingIcon = use->icon;
  }
  if (!openingIcon.empty())
    backend->SetIcon(openingIcon);
  {
    *presentsDirectly.Lock() = backend->PresentsFromAnyThread();
  }
  // Runs what was submitted while the display was closed, such as the making of windows.
  RunCommands();
  // Windows made before the display opened, or kept from its last opening,
  // drew for the scale of then.
  if (backend->Scale() != scale)
    Rescale();
  return B_OK;
}

// Each pass runs commands, presents frames and then asks the back-end. If the deadline has passed
// on entry, the first pass polls without waiting, and the second handles the commands and frames
// those events caused, then returns.
void DisplayServer::WaitForEvents(bigtime_t deadline)
{
  if (!control.Lock()->open)
    return;
  displayThread.Require("WaitForEvents");
  // The back-end is asked at least once per call, so that a stream of
  // wake-ups cannot starve the display's own events.
  bool polled = false;
  bool woken = false;
  for (;;) {
    // Cleared before the queues are read: work added after this wakes the back-end again. Cleared
    // afterwards, it could wipe out the wake-up for work the queues had just missed.
    backendWakePending.store(false);
    RunCommands();
    PresentFrames();
    // The exchange stands first so that the flag is consumed on every pass, even when woken is
    // already true.
    woken = wakeRequested.exchange(false) || woken;
    bool due = woken || MonotonicNow() >= deadline;
    if (due && polled)
      return;
    backend->WaitForEvents(due ? 0 : deadline, *this);
    stack.RoundDone();
    polled = true;
  }
}

void DisplayServer::Wake()
{
  // The flag is set before the back-end is woken, so the display thread finds it when its wait
  // returns.
  wakeRequested.store(true);
  WakeBackend();
}

void DisplayServer::Close()
{
  if (!control.Lock()->open)
    return;
  displayThread.Require("Close");
  {
    *presentsDirectly.Lock() = false;
  }
  {
    auto use = control.Lock();
    use->open = false;
    use->commands.clear();
    // Dropped commands count as done, which lets callers waiting in Submit go on.
    use->done = use->queued;
    // With the old choice kept, SetCursorChoice would take the same cursor for set already after
    // the next Open.
    use->cursor = CursorChoice();
  }
  commandsRun.notify_all();
  queuedFrames.Lock()->clear();
  router.Reset();
  stack.Reset();
  clipboardLost = nullptr;
  // The display reports no more reads; no window may wait for one.
  {
    auto known = windows.Lock();
    for (auto& [id, window] : *known) {
      window->shown = false;
      window->frame.EndRead();
    }
  }
  backend->Close();
  displayThread.Forget();
}

void DisplayServer::SetIcon(std::span<const uint32> netWmIcon)
{
  // Malformed data leaves the present icon alone; an empty span is valid and removes it.
  if (!IsIconData(netWmIcon))
    return;
  {
    control.Lock()->icon.assign(netWmIcon.begin(), netWmIcon.end());
  }
  Submit([this] {
    std::vector<uint32> latest;
    {
      latest = control.Lock()->icon;
    }
    backend->SetIcon(latest);
  });
}

void DisplayServer::SetCursor(const CursorBitmap& bitmap, bool sync)
{
  CursorChoice choice;
  choice.system = false;
  choice.bitmap = bitmap;
  // The back-end requires a hot spot inside the 16 by 16 image.
  choice.bitmap.hotX = std::clamp(bitmap.hotX, 0, 15);
  choice.bitmap.hotY = std::clamp(bitmap.hotY, 0, 15);
  SetCursorChoice(choice, sync);
}

void DisplayServer::SetCursor(SystemCursor systemCursor, bool sync)
{
  CursorChoice choice;
  choice.systemCursor = systemCursor;
  SetCursorChoice(choice, sync);
}

void DisplayServer::SetCursorChoice(const CursorChoice& choice, bool sync)
{
  {
    auto use = control.Lock();
    if (use->cursor == choice)
      return;
    use->cursor = choice;
  }
  // Shows the latest choice rather than this one, so that two threads
  // setting cursors at once leave the last choice on the screen.
  Submit(
      [this] {
        CursorChoice latest;
        {
          latest = control.Lock()->cursor;
        }
        if (latest.system)
          backend->SetCursor(latest.systemCursor);
        else
          backend->SetCursor(latest.bitmap);
      },
      sync);
}

void DisplayServer::SetClipboard(std::shared_ptr<const BString> text, std::function<void()> lost)
{
  // The callback and the text change together on the display thread, where ClipboardLost also
  // runs, so clipboardLost needs no lock.
  Submit([this, text = std::move(text), lost = std::move(lost)] {
    clipboardLost = lost;
    backend->SetClipboard(text);
  });
}

void DisplayServer::ClipboardLost()
{
  // Emptied before the call, so each callback runs at most once and may itself set the clipboard
  // without its new callback being wiped.
  if (std::function<void()> lost = std::exchange(clipboardLost, nullptr))
    lost();
}

// On the display thread, what is already queued runs first and then the command, at once, so that
// thread never waits for itself. From other threads the command is queued, and wait holds the
// caller until it has run or the display closes.
void DisplayServer::Submit(Command command, bool wait)
{
  if (displayThread.IsCurrent()) {
    RunCommands();
    command();
    return;
  }
  uint64 ticket = 0;
  {
    auto use = control.Lock();
    use->commands.push_back(std::move(command));
    // The ticket is the command's place among all ever queued: with 7 queued before it the ticket
    // is 8, and the wait below ends when done reaches 8.
    ticket = ++use->queued;
    // Closed: it waits for the next Open.
    if (!use->open)
      return;
  }
  WakeBackend();
  if (!wait)
    return;
  auto use = control.Lock();
  commandsRun.wait(use.Lock(), [&] { return use->done >= ticket || !use->open; });
}

void DisplayServer::RunCommands()
{
  std::vector<Command> batch;
  {
    auto use = control.Lock();
    if (use->commands.empty())
      return;
    // Taken out under the lock but run without it, because commands lock control themselves, as
    // those of SetIcon do.
    batch.swap(use->commands);
  }
  for (Command& command : batch)
    command();
  {
    // Added after the batch's last command, so waiting callers are released by batch, not one by
    // one.
    control.Lock()->done += batch.size();
  }
  commandsRun.notify_all();
}

void DisplayServer::QueueFrame(int32 window)
{
  // Queues the id rather than the window, so one destroyed before its turn is simply skipped.
  queuedFrames.Lock()->push_back(window);
  // The display thread presents before it waits again.
  if (!displayThread.IsCurrent())
    WakeBackend();
}

void DisplayServer::PresentFrames()
{
  // presenting is empty here, so the swap empties the queue while both vectors keep their storage.
  // Frames queued during the loop wait for the next pass.
  presenting.swap(*queuedFrames.Lock());
  for (int32 window : presenting) {
    std::shared_ptr<Window> queued = Find(window);
    if (queued == nullptr)
      continue;
    // A hidden window's damage waits for ShowWindow.
    if (stack.IsShown(window))
      queued->frame.PresentTo(*backend, window);
    else
      queued->frame.Hold();
  }
  presenting.clear();
}

void DisplayServer::WakeBackend()
{
  // One wake-up serves every caller until WaitForEvents clears the flag.
  if (backendWakePending.exchange(true))
    return;
  // control stays locked during Wake: Close must take it to clear open before it disconnects, so
  // the back-end cannot close under this call.
  if (auto use = control.Lock(); use->open)
    backend->Wake();
}

// Called by the back-end within WaitForEvents, on the display thread. Frames queued here are
// presented on that loop's next pass.
void DisplayServer::HandleEvent(const BackendEvent& event)
{
  switch (event.kind) {
  case BackendEvent::Kind::Exposed:
    if (std::shared_ptr<Window> exposed = Find(event.window);
        exposed != nullptr && exposed->frame.DamageAll())
      QueueFrame(event.window);
    return;
  case BackendEvent::Kind::FrameRead:
    if (std::shared_ptr<Window> read = Find(event.window); read != nullptr && read->frame.EndRead())
      QueueFrame(event.window);
    return;
  case BackendEvent::Kind::ScaleChanged:
    Rescale();
    return;
  case BackendEvent::Kind::Destroyed:
    WindowDestroyed(event);
    return;
  case BackendEvent::Kind::DisplayLost:
    // Window threads may be running and calling into add-ons, so nothing
    // that static destructors own may go: leave without exit's clean-up.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: lost the display: %s\n", program_invocation_short_name,
                 event.input.bytes.String());
    std::_Exit(EXIT_FAILURE);
  default:
    router.Route(event);
    return;
  }
}

void DisplayServer::Rescale()
{
  scale = backend->Scale();
  const BRect screen = backend->ScreenFrame();
  control.Lock()->screenFrame = screen;
  // The ids are gathered first because Deliver locks the map again, and a sink may destroy
  // windows. Deliver passes over an id that has gone by then.
  std::vector<int32> all;
  {
    auto known = windows.Lock();
    for (const auto& [id, window] : *known)
      all.push_back(id);
  }
  InputEvent rescaled;
  rescaled.kind = InputEvent::Kind::Rescaled;
  rescaled.when = MonotonicNow();
  for (int32 window : all)
    Deliver(window, rescaled);
}

// The window stays in the map until the program calls DestroyWindow; here it is only taken off the
// router and the stack, and its sink told.
void DisplayServer::WindowDestroyed(const BackendEvent& event)
{
  std::shared_ptr<Window> gone = Find(event.window);
  if (gone == nullptr)
    return;
  gone->shown = false;
  router.WindowHidden(event.window);
  stack.Forget(event.window);
  // No modal window blocks it: it ends as its close box would end it, and
  // a menu as when the program loses the focus.
  if (gone->manners.popup) {
    Dismiss(event.window);
    return;
  }
  InputEvent closed = event.input;
  closed.kind = InputEvent::Kind::CloseRequested;
  Deliver(event.window, closed);
}

void DisplayServer::Deliver(int32 window, const InputEvent& event)
{
  // Holding target keeps the sink's lock in existence even when the sink destroys its own window
  // during the call.
  std::shared_ptr<Window> target = Find(window);
  if (target == nullptr)
    return;
  if (auto sink = target->sink.Lock(); *sink != nullptr)
    (*sink)->DeliverInput(event);
}

// Tells a popup to go by reporting that it is no longer active; the popup's own side does the
// closing.
void DisplayServer::Dismiss(int32 popup)
{
  InputEvent dismissed;
  dismissed.kind = InputEvent::Kind::Activated;
  dismissed.active = false;
  dismissed.when = MonotonicNow();
  Deliver(popup, dismissed);
}
