#include "WindowCanvas.h"

#include <algorithm>

#include "AppDefs.h"
#include "Message.h"
#include "View.h"
#include "Window.h"

WindowCanvas::WindowCanvas(BWindow* window, int32 width, int32 height)
    : window(window), width(0), height(0)
{
  Resize(width, height);
}

WindowCanvas::~WindowCanvas()
{
  ForgetSurface();
}

void WindowCanvas::Resize(int32 newWidth, int32 newHeight)
{
  newWidth = std::max(1, std::min(newWidth, WindowSpec::MaxSide));
  newHeight = std::max(1, std::min(newHeight, WindowSpec::MaxSide));
  const float newScale = server_port().Scale();
  if (backing != nullptr && newWidth == width && newHeight == height && newScale == scale)
    return;
  ForgetSurface();
  backing.reset();
  scale = newScale;
  // Black, and so unfinished, until the window has drawn it again.
  frame->BeginDrawing();
  const int32 deviceWidth = FrameSide(newWidth, scale), deviceHeight = FrameSide(newHeight, scale);
  if (frame->Resize(deviceWidth, deviceHeight) &&
      cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, deviceWidth) == frame->BytesPerRow())
    backing.reset(cairo_image_surface_create_for_data(frame->Pixels(), CAIRO_FORMAT_RGB24,
                                                      deviceWidth, deviceHeight,
                                                      frame->BytesPerRow()));
  width = newWidth;
  height = newHeight;
  if (backing != nullptr && cairo_surface_status(backing.get()) != CAIRO_STATUS_SUCCESS)
    backing.reset();
  // The kit draws in the window's pixels, the frame holds the device's.
  if (backing != nullptr)
    cairo_surface_set_device_scale(backing.get(), scale, scale);
  dirty.Clear();
  invalid = BRect(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  TreeChanged();
}

void WindowCanvas::Rescale()
{
  Resize(width, height);
}

cairo_surface_t* WindowCanvas::PrepareSurface(const Region&)
{
  if (backing == nullptr)
    return nullptr;
  frame->BeginDrawing();
  return backing.get();
}

void WindowCanvas::SurfaceChanged(const BRect& changed)
{
  if (changed.IsValid())
    dirty.Include(DeviceRect(changed, scale));
}

BRect WindowCanvas::TakeInvalid()
{
  const BRect area = invalid;
  invalid = BRect();
  updatePosted = false;
  return area;
}

void WindowCanvas::Present()
{
  if (serverWindow == 0)
    return;
  if (backing != nullptr)
    cairo_surface_flush(backing.get());
  const bool drewSincePost = frame->Finish();
  // After an unfinished frame, even one that changed nothing, the server may
  // have held damage back for this post.
  if (dirty.IsEmpty() && !drewSincePost)
    return;
  server_port().PostFrame(serverWindow, frame, dirty.Rects());
  dirty.Clear();
}

void WindowCanvas::ViewAttached(BView* view)
{
  window->AddHandler(view);
  view->SetNextHandler(view->Parent() != nullptr ? static_cast<BHandler*>(view->Parent())
                                                 : static_cast<BHandler*>(window));
}

void WindowCanvas::ViewDetached(BView* view)
{
  window->ForgetView(view);
  window->RemoveHandler(view);
}

void WindowCanvas::Invalidate(const BRect& area)
{
  const BRect all(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  const BRect part = area & all;
  if (!part.IsValid())
    return;
  invalid = invalid | part;
  // Inside a message the update follows it; otherwise ask for one.
  if (window->CurrentMessage() == nullptr && !updatePosted.exchange(true))
    (void)window->PostMessage(UpdateMessage);
}

void WindowCanvas::SetMouseTarget(BView* view)
{
  // Only during a press: the target is let go at the release.
  const BMessage* message = window->CurrentMessage();
  int32 buttons = 0;
  if (message == nullptr || message->FindInt32("buttons", &buttons) != B_OK || buttons == 0)
    return;
  window->mouseTarget = view;
  window->targetHadPointer = true;
}

void WindowCanvas::SetFocus(BView* view)
{
  window->focus = view;
}

BView* WindowCanvas::Focus() const
{
  return window->focus;
}

void WindowCanvas::StartDrag(DragOffer offer, DragSaved saved)
{
  server_port().StartDrag(serverWindow, std::move(offer), std::move(saved));
}

BPoint WindowCanvas::ScreenOrigin() const
{
  return window->frame.LeftTop();
}

void WindowCanvas::DeliverInput(const InputEvent& event)
{
  BMessage message;
  status_t status = B_OK;
  auto add = [&status](status_t result) {
    if (status == B_OK)
      status = result;
  };
  switch (event.kind) {
  case InputEvent::Kind::MouseDown:
  case InputEvent::Kind::MouseUp:
  case InputEvent::Kind::MouseMoved:
  case InputEvent::Kind::MouseExited:
    message.what = event.kind == InputEvent::Kind::MouseDown ? B_MOUSE_DOWN
                   : event.kind == InputEvent::Kind::MouseUp ? B_MOUSE_UP
                                                             : B_MOUSE_MOVED;
    add(message.AddPoint("where", event.where));
    add(message.AddPoint("screen_where", event.screenWhere));
    add(message.AddInt32("buttons", event.buttons));
    add(message.AddInt32("modifiers", event.modifiers));
    if (event.kind == InputEvent::Kind::MouseDown)
      add(message.AddInt32("clicks", event.clicks));
    if (event.kind == InputEvent::Kind::MouseExited)
      add(message.AddBool("window_exited", true));
    break;
  case InputEvent::Kind::MouseWheel:
    message.what = B_MOUSE_WHEEL_CHANGED;
    add(message.AddFloat("wheel_delta_x", event.wheelX));
    add(message.AddFloat("wheel_delta_y", event.wheelY));
    add(message.AddPoint("where", event.where));
    add(message.AddPoint("screen_where", event.screenWhere));
    add(message.AddInt32("modifiers", event.modifiers));
    break;
  case InputEvent::Kind::KeyDown:
  case InputEvent::Kind::KeyUp:
    message.what = event.kind == InputEvent::Kind::KeyDown ? B_KEY_DOWN : B_KEY_UP;
    add(message.AddString("bytes", event.bytes));
    add(message.AddInt32("key", event.key));
    add(message.AddInt32("raw_char", event.rawChar));
    add(message.AddInt32("modifiers", event.modifiers));
    break;
  case InputEvent::Kind::Resized:
    message.what = B_WINDOW_RESIZED;
    add(message.AddInt32("width", event.width));
    add(message.AddInt32("height", event.height));
    break;
  case InputEvent::Kind::Moved:
    message.what = B_WINDOW_MOVED;
    add(message.AddPoint("where", event.screenWhere));
    break;
  case InputEvent::Kind::CloseRequested:
    message.what = B_QUIT_REQUESTED;
    break;
  case InputEvent::Kind::Activated:
    message.what = B_WINDOW_ACTIVATED;
    add(message.AddBool("active", event.active));
    break;
  case InputEvent::Kind::Rescaled:
    message.what = RescaleMessage;
    break;
  }
  add(message.AddInt64("when", event.when));
  // A message that cannot be built, or a window already quitting, loses the
  // event; the display thread must not wait.
  if (status == B_OK)
    (void)window->PostMessage(&message);
}
