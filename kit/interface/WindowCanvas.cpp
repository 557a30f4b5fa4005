#include "WindowCanvas.h"

#include <algorithm>
#include <limits>

#include "AppDefs.h"
#include "Message.h"
#include "Region.h"
#include "View.h"
#include "Window.h"

WindowCanvas::WindowCanvas(BWindow* window, int32 width, int32 height)
    : window(window), width(0), height(0)
{
  Resize(width, height);
}

WindowCanvas::~WindowCanvas()
{
  TakeBack([](const BitmapSurface*) { return true; });
  ForgetSurface();
}

void WindowCanvas::Resize(int32 newWidth, int32 newHeight)
{
  newWidth = std::max(1, std::min(newWidth, WindowSpec::MaxSide));
  newHeight = std::max(1, std::min(newHeight, WindowSpec::MaxSide));
  const float newScale = server_port().Scale();
  if (backing != nullptr && newWidth == width && newHeight == height && newScale == scale)
    return;
  // While the old pixels are still there.
  TakeBack([](const BitmapSurface*) { return true; });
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
  if (backing != nullptr)
    cairo_surface_set_device_scale(backing.get(), scale, scale);
  dirty = BRect();
  invalid = BRect(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  TreeChanged();
}

void WindowCanvas::Rescale()
{
  Resize(width, height);
}

cairo_surface_t* WindowCanvas::PrepareSurface(const Region& area)
{
  if (backing == nullptr)
    return nullptr;
  CoverExposed();
  TakeBack([&area](const BitmapSurface* bitmap) {
    const BRect shown = bitmap->ShownOnFrame();
    return std::any_of(area.Rects().begin(), area.Rects().end(),
                       [&shown](const BRect& r) { return r.Intersects(shown); });
  });
  frame->BeginDrawing();
  return backing.get();
}

bool WindowCanvas::PlaceOf(const BitmapSurface& bitmap, BPoint at, const Region& clip,
                           int32* offset, BRect* shown) const
{
  // A bitmap lives in the frame only where its pixels are the frame's.
  if (backing == nullptr || scale != 1 || at.x < 0 || at.y < 0 || at.x >= width || at.y >= height)
    return false;
  const BRect covered(at.x, at.y, at.x + static_cast<float>(bitmap.Width() - 1),
                      at.y + static_cast<float>(bitmap.Height() - 1));
  const BRect all(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  BRect part;
  for (const BRect& r : clip.Rects()) {
    const BRect piece = r & covered & all;
    if (!piece.IsValid())
      continue;
    if (part.IsValid())
      return false;
    part = piece;
  }
  if (!part.IsValid())
    return false;
  const int64 start = int64{static_cast<int32>(at.y)} * frame->BytesPerRow() +
                      int64{static_cast<int32>(at.x)} * 4;
  if (start > std::numeric_limits<int32>::max())
    return false;
  *offset = static_cast<int32>(start);
  *shown = part.OffsetByCopy(-at.x, -at.y);
  return true;
}

bool WindowCanvas::ShowInPlace(BitmapSurface& bitmap, BPoint at, const Region& clip)
{
  if (!bitmap.IsPlacedIn(this))
    return false;
  int32 offset = 0;
  BRect shown;
  if (!PlaceOf(bitmap, at, clip, &offset, &shown) || !bitmap.IsPlacedAt(this, offset, shown)) {
    // Moved, or its view's clip changed: copied again.
    bitmap.TakeBack();
    return false;
  }
  // The hidden part, swapped in if the bitmap is exposed, goes back before
  // anything reads the frame.
  dirty = dirty | bitmap.ShownOnFrame();
  return true;
}

void WindowCanvas::Placed(BitmapSurface& bitmap, BPoint at, const Region& clip, const BView* view)
{
  int32 offset = 0;
  BRect shown;
  if (!PlaceOf(bitmap, at, clip, &offset, &shown))
    return;
  if (bitmap.Place(this, offset, frame->BytesPerRow(), int64{frame->BytesPerRow()} * frame->Height(),
                   shown, view, Generation()))
    placed.push_back(&bitmap);
}

uint8* WindowCanvas::ExposeBitmap(BitmapSurface* bitmap)
{
  // Where the views have moved since, the place may be another view's now.
  if (bitmap->PlacedGeneration() != Generation()) {
    bitmap->TakeBack();
    return nullptr;
  }
  if (backing == nullptr)
    return nullptr;
  if (exposed != bitmap)
    CoverExposed();
  frame->BeginDrawing();
  exposed = bitmap;
  return frame->Pixels();
}

uint8* WindowCanvas::FramePixels()
{
  return frame->Pixels();
}

void WindowCanvas::BitmapLeft(BitmapSurface* bitmap)
{
  placed.erase(std::remove(placed.begin(), placed.end(), bitmap), placed.end());
  if (exposed == bitmap)
    exposed = nullptr;
}

void WindowCanvas::CoverExposed()
{
  if (exposed == nullptr)
    return;
  exposed->Cover();
  exposed = nullptr;
}

template <typename Leave>
void WindowCanvas::TakeBack(Leave leave)
{
  // Each one taken back leaves the list.
  for (std::size_t i = 0; i < placed.size();) {
    if (leave(placed[i]))
      placed[i]->TakeBack();
    else
      ++i;
  }
}

void WindowCanvas::SurfaceChanged(const BRect& changed)
{
  dirty = dirty | changed;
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
  CoverExposed();
  if (serverWindow == 0)
    return;
  if (backing != nullptr)
    cairo_surface_flush(backing.get());
  const bool drewSincePost = frame->Finish();
  // After an unfinished frame, even one that changed nothing, the server may
  // have held damage back for this post.
  if (!dirty.IsValid() && !drewSincePost)
    return;
  server_port().PostFrame(serverWindow, frame, DeviceRect(dirty, scale));
  dirty = BRect();
}

void WindowCanvas::ViewAttached(BView* view)
{
  window->AddHandler(view);
  view->SetNextHandler(view->Parent() != nullptr ? static_cast<BHandler*>(view->Parent())
                                                 : static_cast<BHandler*>(window));
}

void WindowCanvas::ViewDetached(BView* view)
{
  TakeBack([view](const BitmapSurface* bitmap) { return bitmap->ShownBy() == view; });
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
