/*
 * Ties a view tree to a window of the server port and runs both from the looper's messages. The
 * constructor builds canvas, input and top view, creates the server window and attaches the views
 * last. DispatchMessage sorts input and window changes to the Handle methods, which call the
 * views' hooks, and then UpdateAndPresent redraws what became invalid. The focus, the default
 * button and the pointer's views are plain pointers, which DetachView clears when a view leaves.
 */
#include "Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AppDefs.h"
#include "Application.h"
#include "MenuBar.h"
#include "Message.h"
#include "ServerPort.h"
#include "SystemInfo.h"
#include "View.h"
#include "WindowCanvas.h"
#include "WindowInput.h"

namespace {

// Pixel counts of a frame whose edges are both included.
int32 PixelCount(float from, float to)
{
  // 0 to 99 counts 100 pixels, and so does 0 to 99.5. A reversed, infinite or NaN extent counts 1,
  // so no window is ever empty; the upper limit is MaxSide.
  const float count = std::floor(to - from + 1);
  if (!std::isfinite(count) || count < 1)
    return 1;
  return static_cast<int32>(std::min(count, static_cast<float>(WindowSpec::MaxSide)));
}

// The views of the tree that asked for pulses, parents before children.
void CollectPulsing(BView* view, std::vector<BView*>& into)
{
  if ((view->Flags() & B_PULSE_NEEDED) != 0)
    into.push_back(view);
  for (int32 i = 0; i < view->CountChildren(); ++i)
    CollectPulsing(view->ChildAt(i), into);
}

// F10 as the key messages' "key" names it: its USB HID usage.
constexpr int32 kF10Key = 0x43;

// The key with only Control held (Caps Lock aside), typing letter in
// either case.
bool IsControlAnd(const char* bytes, int32 modifiers, char letter)
{
  // Caps Lock is not among the tested bits, so it does not matter; Shift or Option held as well
  // makes the test fail.
  constexpr int32 held = B_SHIFT_KEY | B_CONTROL_KEY | B_OPTION_KEY;
  return (modifiers & held) == B_CONTROL_KEY && bytes[0] != 0 && bytes[1] == 0 &&
         (bytes[0] == letter || bytes[0] == letter - 'a' + 'A');
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
    : BWindow(frame, title, type, flags, Popup::No)
{
}

BWindow::BWindow(BRect frame, const char* title, Popup popup)
    : BWindow(frame, title, B_BORDERED_WINDOW, B_NOT_RESIZABLE, popup)
{
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, Popup popup)
    : BLooper(title), frame(frame), title(title), type(type), flags(flags)
{
  // The frame is cut to whole pixels: from 10 to 109.5 counts 100, so the right edge becomes 109
  // and the canvas, the views and the server agree on the size.
  const int32 width = PixelCount(frame.left, frame.right);
  const int32 height = PixelCount(frame.top, frame.bottom);
  this->frame.right = this->frame.left + static_cast<float>(width - 1);
  this->frame.bottom = this->frame.top + static_cast<float>(height - 1);
  canvas = std::make_unique<WindowCanvas>(this, width, height);
  input = std::make_unique<WindowInput>(this);
  top = std::make_unique<BView>(Bounds(), "top view", B_FOLLOW_ALL_SIDES, 0);
  // Whatever the views leave uncovered shows the panel grey, never the
  // backing store's initial black.
  top->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

  WindowSpec windowSpec;
  windowSpec.frame = this->frame;
  windowSpec.title = this->title;
  windowSpec.resizable = (flags & B_NOT_RESIZABLE) == 0;
  windowSpec.modal = type == B_MODAL_WINDOW;
  windowSpec.popup = popup != Popup::No;
  windowSpec.holdsPointer = windowSpec.popup;
  windowSpec.kind = popup == Popup::FromMenuBar  ? WindowSpec::Kind::DropdownMenu
                    : popup == Popup::InPlace    ? WindowSpec::Kind::PopupMenu
                    : type == B_MODAL_WINDOW || type == B_FLOATING_WINDOW ? WindowSpec::Kind::Dialog
                                                                           : WindowSpec::Kind::Normal;
  // The server is handed the input object, which must therefore exist by now. The views are
  // attached after the canvas knows its server window, since attaching already invalidates and
  // runs hooks.
  serverWindow = server_port().CreateWindow(windowSpec, input.get());
  canvas->SetServerWindow(serverWindow);
  top->Attach(canvas.get(), this);
}

BWindow::~BWindow()
{
  // The views go first, with their detach hooks, while the window still stands.
  if (top != nullptr)
    top->Detach();
  top.reset();
  // No input is delivered after this returns.
  server_port().DestroyWindow(serverWindow);
}

void BWindow::FrameResized(float, float) {}
void BWindow::FrameMoved(BPoint) {}
void BWindow::WindowActivated(bool) {}

void BWindow::Show()
{
  // Calls are counted: after two Shows, the first Hide leaves the window up and the second takes
  // it down. Hiding at level 0 gives -1, and then it takes two Shows. The loop starts with the
  // first real showing and just once.
  if (++showLevel != 1)
    return;
  server_port().ShowWindow(serverWindow);
  if (!everShown) {
    everShown = true;
    Run();
  }
}

void BWindow::Hide()
{
  if (--showLevel == 0)
    server_port().HideWindow(serverWindow);
}

bool BWindow::IsHidden() const
{
  return showLevel <= 0;
}

void BWindow::Quit()
{
  if (showLevel > 0) {
    showLevel = 0;
    server_port().HideWindow(serverWindow);
  }
  BLooper::Quit();
}

void BWindow::AddChild(BView* child, BView* before)
{
  top->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
  return top->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
  return top->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
  return top->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
  // The search starts below the top view, so that internal view is not found by its name.
  for (int32 i = 0; i < top->CountChildren(); ++i)
    if (BView* found = top->ChildAt(i)->FindView(name))
      return found;
  return nullptr;
}

void BWindow::MoveTo(BPoint where)
{
  if (!std::isfinite(where.x) || !std::isfinite(where.y))
    return;
  frame.OffsetTo(std::round(where.x), std::round(where.y));
  server_port().MoveTo(serverWindow, frame.LeftTop());
}

void BWindow::ResizeTo(float width, float height)
{
  if (!std::isfinite(width) || !std::isfinite(height))
    return;
  // A width of 99 means 100 pixels, and the right edge becomes left plus 99. The canvas gets its
  // new size before the views, whose resizing invalidates parts of it. FrameResized is not called
  // from here.
  const int32 w = PixelCount(0, width), h = PixelCount(0, height);
  server_port().ResizeTo(serverWindow, w, h);
  frame.right = frame.left + static_cast<float>(w - 1);
  frame.bottom = frame.top + static_cast<float>(h - 1);
  canvas->Resize(w, h);
  top->ResizeTo(static_cast<float>(w - 1), static_cast<float>(h - 1));
}

void BWindow::SetTitle(const char* newTitle)
{
  title = newTitle;
  SetName(newTitle);
  server_port().SetTitle(serverWindow, title.String());
}

void BWindow::SetPulseRate(bigtime_t interval)
{
  if (interval < 0)
    interval = 0;
  // Setting the same rate again returns here, so it does not put off the pulse already due.
  if (interval == pulseRate)
    return;
  pulseRate = interval;
  nextPulse = system_time() + interval;
  WakeUp();
}

void BWindow::Flush() const
{
  canvas->Present();
}

void BWindow::Sync() const
{
  canvas->Present();
}

bigtime_t BWindow::NextDeadline()
{
  return pulseRate > 0 ? nextPulse : B_INFINITE_TIMEOUT;
}

void BWindow::DeadlineReached()
{
  // The next deadline follows from this one, not from now, so pulses do not
  // drift; pulses missed while the window was busy are dropped.
  const bigtime_t now = system_time();
  // With a rate of 100, a deadline of 1000 and now at 1350, the first step gives 1100 and the
  // second adds (250 / 100 + 1) * 100 = 300: the next pulse is at 1400. The rate is above 0 here,
  // as NextDeadline sets no deadline otherwise.
  nextPulse += pulseRate;
  if (nextPulse <= now)
    nextPulse += ((now - nextPulse) / pulseRate + 1) * pulseRate;

  pulsing.clear();
  CollectPulsing(top.get(), pulsing);
  for (BView* view : pulsing)
    // A pulse may delete views that come later in the list.
    if (top->HasInTree(view))
      view->Pulse();
  UpdateAndPresent();
}

void BWindow::UpdateAndPresent()
{
  // Presenting follows even when nothing was invalid, because hooks may have drawn directly,
  // outside an update.
  const BRect area = canvas->TakeInvalid();
  if (area.IsValid())
    top->DrawTree(area);
  canvas->Present();
}

void BWindow::AttachView(BView* view)
{
  AddHandler(view);
  view->SetNextHandler(view->Parent() != nullptr ? static_cast<BHandler*>(view->Parent())
                                                 : static_cast<BHandler*>(this));
}

void BWindow::HoldPointer(BView* view)
{
  const BMessage* message = CurrentMessage();
  int32 buttons = 0;
  // The hold is granted only while handling a message that reports a pressed button, since
  // HandleMouse ends it when a release leaves no button down. Without one, the view could keep the
  // pointer for good.
  if (message == nullptr || message->FindInt32("buttons", &buttons) != B_OK || buttons == 0)
    return;
  mouseTarget = view;
  targetHadPointer = true;
}

void BWindow::StartDrag(DragOffer offer, DragSaved saved)
{
  server_port().StartDrag(serverWindow, std::move(offer), std::move(saved));
}

void BWindow::DetachView(BView* view)
{
  RemoveHandler(view);
  if (focus == view)
    focus = nullptr;
  if (defaultButton == view)
    defaultButton = nullptr;
  if (mouseTarget == view)
    mouseTarget = nullptr;
  if (underPointer == view)
    underPointer = nullptr;
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
  // Messages for the window itself are handled here, and each case updates before it returns.
  // Those for a view, and kinds not listed, take the looper's usual way.
  if (handler == nullptr || handler == this) {
    switch (message->what) {
    case WindowCanvas::UpdateMessage:
      UpdateAndPresent();
      return;
    case WindowCanvas::RescaleMessage:
      canvas->Rescale();
      UpdateAndPresent();
      return;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
      HandleMouse(message);
      UpdateAndPresent();
      return;
    case B_KEY_DOWN:
    case B_KEY_UP:
      HandleKey(message);
      UpdateAndPresent();
      return;
    case B_MOUSE_WHEEL_CHANGED:
      // To the view under the pointer, else the focus; nobody's otherwise.
      if (BView* target = underPointer != nullptr ? underPointer : focus; target != nullptr)
        BLooper::DispatchMessage(message, target);
      UpdateAndPresent();
      return;
    case B_WINDOW_RESIZED: {
      int32 width = 0, height = 0;
      if (message->FindInt32("width", &width) == B_OK &&
          message->FindInt32("height", &height) == B_OK)
        HandleResized(width, height);
      UpdateAndPresent();
      return;
    }
    case B_WINDOW_MOVED: {
      BPoint where;
      if (message->FindPoint("where", &where) == B_OK) {
        frame.OffsetTo(where);
        FrameMoved(where);
      }
      UpdateAndPresent();
      return;
    }
    case B_WINDOW_ACTIVATED: {
      bool isActive = false;
      if (message->FindBool("active", &isActive) == B_OK) {
        active = isActive;
        WindowActivated(active);
      }
      UpdateAndPresent();
      return;
    }
    default:
      break;
    }
  }
  BLooper::DispatchMessage(message, handler);
  // The window may be quitting: only present while it still has its views.
  if (top != nullptr)
    UpdateAndPresent();
}

void BWindow::HandleResized(int32 width, int32 height)
{
  const BRect old = frame;
  // The message counts pixels while a frame holds edges: 200 pixels give an extent of 199, counted
  // back and limited by PixelCount, so right is left plus 199. A size already set by ResizeTo
  // changes nothing and stops below.
  frame.right = frame.left + static_cast<float>(PixelCount(0, static_cast<float>(width - 1)) - 1);
  frame.bottom = frame.top + static_cast<float>(PixelCount(0, static_cast<float>(height - 1)) - 1);
  if (frame == old)
    return;
  canvas->Resize(PixelCount(frame.left, frame.right), PixelCount(frame.top, frame.bottom));
  top->ResizeTo(frame.Width(), frame.Height());
  FrameResized(frame.Width(), frame.Height());
}

void BWindow::HandleMouse(BMessage* message)
{
  BPoint where;
  int32 buttons = 0;
  if (message->FindPoint("where", &where) != B_OK)
    return;
  (void)message->FindInt32("buttons", &buttons);
  bool exited = false;
  (void)message->FindBool("window_exited", &exited);
  // Leaving the window tells no position: the last one stands.
  if (exited)
    where = lastPointer;
  lastPointer = where;

  BView* under = exited ? nullptr : top->ViewAt(where);
  if (under == top.get())
    under = nullptr;
  // Hooks see the pointer in their own coordinates, in the message as well.
  auto local = [&](BView* view) {
    // where itself stays in window coordinates, so this can be called for one view after another.
    // For a view whose origin is (100, 30), a pointer at (120, 50) becomes (20, 20).
    const BPoint point = where - view->CanvasOrigin();
    (void)message->ReplaceData("where", B_POINT_TYPE, &point, sizeof point);
    return point;
  };

  switch (message->what) {
  case B_MOUSE_DOWN: {
    BView* view = mouseTarget != nullptr ? mouseTarget : under;
    if (view != nullptr)
      view->MouseDown(local(view));
    return;
  }
  case B_MOUSE_UP: {
    BView* view = mouseTarget != nullptr ? mouseTarget : under;
    // The target is picked before the hold ends, so the holder still hears the last release. With
    // two buttons down, the first release keeps the hold.
    if (buttons == 0)
      mouseTarget = nullptr;
    if (view != nullptr)
      view->MouseUp(local(view));
    return;
  }
  default:
    break;
  }

  if (mouseTarget != nullptr) {
    // The view that asked for the pointer hears of every move, wherever it is.
    BView* target = mouseTarget;
    // A view inside the target counts as the target; one that merely covers it does not. Now and
    // last time together choose the transit: in and in is inside, in after out is entered, out
    // after in is exited, out and out is outside.
    const bool inside = under != nullptr && (under == target || target->HasInTree(under));
    const uint32 transit = inside ? (targetHadPointer ? B_INSIDE_VIEW : B_ENTERED_VIEW)
                                  : (targetHadPointer ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
    targetHadPointer = inside;
    target->MouseMoved(local(target), transit, nullptr);
    underPointer = inside ? target : nullptr;
    return;
  }
  // The old view hears that the pointer left before the new one hears that it came. When the
  // pointer leaves the window, under is null and just the first call happens.
  if (underPointer != under) {
    if (BView* left = underPointer) {
      underPointer = nullptr;
      left->MouseMoved(local(left), B_EXITED_VIEW, nullptr);
    }
    underPointer = under;
    if (under != nullptr)
      under->MouseMoved(local(under), B_ENTERED_VIEW, nullptr);
    return;
  }
  if (under != nullptr)
    under->MouseMoved(local(under), B_INSIDE_VIEW, nullptr);
}

bool BWindow::HandleWindowKey(const BMessage* message, const char* bytes)
{
  int32 modifiers = 0;
  int32 key = 0;
  (void)message->FindInt32("modifiers", &modifiers);
  (void)message->FindInt32("key", &key);
  if (IsControlAnd(bytes, modifiers, 'q')) {
    // Where the application's quitting begins, whatever asks for it.
    (void)be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
  }
  // Escape closes only modal windows; elsewhere it goes on to the focus. The request is posted, so
  // it is handled after this key is done with.
  if (IsControlAnd(bytes, modifiers, 'w') ||
      (type == B_MODAL_WINDOW && bytes[0] == B_ESCAPE && bytes[1] == 0)) {
    // As the close box does.
    (void)PostMessage(B_QUIT_REQUESTED);
    return true;
  }
  // The function keys share one byte, so the key code has to tell F10 from the others. Without a
  // menu bar the key goes on to the focus view.
  if (bytes[0] == B_FUNCTION_KEY && key == kF10Key &&
      (modifiers & (B_SHIFT_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0) {
    if (BMenuBar* bar = KeyMenuBar(); bar != nullptr) {
      bar->StartMenuBar(0);
      return true;
    }
  }
  return false;
}

BMenuBar* BWindow::KeyMenuBar() const
{
  for (int32 i = 0; i < top->CountChildren(); ++i)
    if (auto* bar = dynamic_cast<BMenuBar*>(top->ChildAt(i)); bar != nullptr)
      return bar;
  return nullptr;
}

void BWindow::HandleKey(BMessage* message)
{
  const char* bytes = "";
  if (message->FindString("bytes", &bytes) != B_OK)
    return;
  // Window shortcuts come before the focus view, which does not see their press. Releases are not
  // checked, so it can still get the KeyUp of such a key.
  if (message->what == B_KEY_DOWN && HandleWindowKey(message, bytes))
    return;
  const auto length = static_cast<int32>(std::strlen(bytes));
  BView* view = focus;
  // The default button gets Enter only when no view has the focus, and only the press.
  if (view == nullptr && length == 1 && bytes[0] == B_ENTER && message->what == B_KEY_DOWN)
    view = defaultButton;
  if (view == nullptr)
    return;
  if (message->what == B_KEY_DOWN)
    view->KeyDown(bytes, length);
  else
    view->KeyUp(bytes, length);
}
