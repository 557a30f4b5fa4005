/*
 * Keeps a cairo surface over the frame's pixels in step with the window's size and the server's
 * scale. Drawing gets the surface through PrepareSurface and reports back through SurfaceChanged,
 * which collects damage in device pixels until Present posts it. Invalidate gathers, in canvas
 * pixels, the area still to be drawn, and TakeInvalid hands it over.
 */
#include "WindowCanvas.h"

#include <algorithm>

#include "AppDefs.h"
#include "Message.h"
#include "View.h"
#include "Window.h"

WindowCanvas::WindowCanvas(BWindow* window, int32 width, int32 height)
    : window(window), width(0), height(0)
{
  // The parameters hide the members, which are still 0; with no backing yet, Resize cannot return
  // early.
  Resize(width, height);
}

WindowCanvas::~WindowCanvas()
{
  ForgetSurface();
}

void WindowCanvas::Resize(int32 newWidth, int32 newHeight)
{
  // A side of 0 or less becomes 1, so the invalid rectangle below covers at least one pixel.
  newWidth = std::max(1, std::min(newWidth, WindowSpec::MaxSide));
  newHeight = std::max(1, std::min(newHeight, WindowSpec::MaxSide));
  const float newScale = server_port().Scale();
  if (backing != nullptr && newWidth == width && newHeight == height && newScale == scale)
    return;
  ForgetSurface();
  // The old surface points into the frame's pixels, so it goes before the frame is resized.
  backing.reset();
  scale = newScale;
  // Black, and so unfinished, until the window has drawn it again.
  frame->BeginDrawing();
  const int32 deviceWidth = FrameSide(newWidth, scale), deviceHeight = FrameSide(newHeight, scale);
  // If this fails, backing stays null and PrepareSurface gives nothing to draw on; a later call
  // with the same size tries again.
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
  // Edges are inclusive: 640 by 480 gives (0, 0, 639, 479).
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
  // Lets the next Invalidate outside a message post again.
  updatePosted = false;
  return area;
}

void WindowCanvas::Present()
{
  if (serverWindow == 0)
    return;
  if (backing != nullptr)
    cairo_surface_flush(backing.get());
  // Called before the dirty test, so the frame is finished even when there is no damage.
  const bool drewSincePost = frame->Finish();
  // After an unfinished frame, even one that changed nothing, the server may
  // have held damage back for this post.
  if (dirty.IsEmpty() && !drewSincePost)
    return;
  server_port().PostFrame(serverWindow, frame, dirty.Rects());
  dirty.Clear();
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
