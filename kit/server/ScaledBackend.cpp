/*
 * Translates between the server's logical pixels and the device back-end's pixels: positions and
 * sizes are multiplied by the scale on the way down and divided by it on the way back. placements
 * remembers the logical position and size of the windows, so that sizes need not be recovered from
 * rounded device values and a new scale can be applied from the logical ones. Events come back
 * through HandleEvent, which converts them, updates placements and passes them to the listener
 * that WaitForEvents stored in outer.
 */
#include "ScaledBackend.h"

#include <algorithm>
#include <cmath>

// Rounds to whole device pixels, which Logical does not undo: at scale 1.5 a logical 33 becomes
// 49.5, then 50, and comes back as 33.33.
BPoint ScaledBackend::Device(BPoint logical) const
{
  return BPoint(std::round(logical.x * scale), std::round(logical.y * scale));
}

BPoint ScaledBackend::Logical(BPoint device) const
{
  return BPoint(device.x / scale, device.y / scale);
}

status_t ScaledBackend::Open(BString& whyNot)
{
  const status_t status = device->Open(whyNot);
  // After a failed open the scale is 1, so conversions leave values as they are.
  scale = status == B_OK ? device->Scale() : 1;
  return status;
}

void ScaledBackend::Close()
{
  device->Close();
  placements.clear();
}

BRect ScaledBackend::ScreenFrame()
{
  const BRect screen = device->ScreenFrame();
  const BPoint leftTop = Logical(screen.LeftTop());
  // Right and bottom are inclusive, hence the 1 added before dividing and taken off after. A
  // device right edge of 1365 at scale 1.5 gives 1366 / 1.5 = 910.67, so 910 whole logical pixels
  // and a right edge of 909; a partly visible pixel is not counted.
  return BRect(leftTop.x, leftTop.y, std::floor((screen.right + 1) / scale) - 1, std::floor((screen.bottom + 1) / scale) - 1);
}

status_t ScaledBackend::CreateWindow(int32 window, const WindowSpec& windowSpec, BString& whyNot)
{
  // A frame from 0 to 99 has an IntegerWidth of 99 but covers 100 pixels; placements hold the
  // count, and the device frame below goes back to inclusive edges.
  const Placement placement{windowSpec.frame.LeftTop(), windowSpec.frame.IntegerWidth() + 1,
                            windowSpec.frame.IntegerHeight() + 1};
  WindowSpec deviceSpec = windowSpec;
  const BPoint leftTop = Device(placement.leftTop);
  deviceSpec.frame = BRect(leftTop.x, leftTop.y, leftTop.x + FrameSide(placement.width, scale) - 1,
                           leftTop.y + FrameSide(placement.height, scale) - 1);
  const status_t status = device->CreateWindow(window, deviceSpec, whyNot);
  if (status == B_OK)
    placements[window] = placement;
  return status;
}

void ScaledBackend::DestroyWindow(int32 window)
{
  placements.erase(window);
  device->DestroyWindow(window);
}

void ScaledBackend::MoveWindow(int32 window, BPoint screenLeftTop)
{
  // Keeps the position as asked for, before rounding, for a later change of scale. A window
  // without a placement is still passed on to the device.
  if (auto known = placements.find(window); known != placements.end())
    known->second.leftTop = screenLeftTop;
  device->MoveWindow(window, Device(screenLeftTop));
}

void ScaledBackend::ResizeWindow(int32 window, int32 width, int32 height)
{
  if (auto known = placements.find(window); known != placements.end()) {
    known->second.width = width;
    known->second.height = height;
  }
  device->ResizeWindow(window, FrameSide(width, scale), FrameSide(height, scale));
}

BRect ScaledBackend::WindowFrame(int32 window)
{
  auto known = placements.find(window);
  const BRect frame = device->WindowFrame(window);
  // An invalid rectangle is the answer for a window without a placement as well as for one the
  // device has no valid frame for.
  if (known == placements.end() || !frame.IsValid())
    return BRect();
  // Where the display has it, which a window manager may have changed, in
  // the size the window has.
  const BPoint leftTop = Logical(frame.LeftTop());
  return BRect(leftTop.x, leftTop.y, leftTop.x + known->second.width - 1,
               leftTop.y + known->second.height - 1);
}

void ScaledBackend::StartDrag(int32 window, const DragOffer& offer, DirectSave save)
{
  DragOffer deviceOffer = offer;
  deviceOffer.hotSpot = BPoint(offer.hotSpot.x * scale, offer.hotSpot.y * scale);
  deviceOffer.scale = 1;
  // The image at the size it has on the screen: as it is when it was made
  // at the screen's scale, else each device pixel the image's pixel under
  // its centre.
  const double enlarge = scale / offer.scale;
  // An image made at scale 1 for a screen at 2 gives enlarge 2 and is resampled; one made at 2
  // gives 1 and is passed on as it is. So is an image whose pixel count does not match its sides,
  // which the loops below would read out of bounds, or whose scale gives no finite positive ratio.
  if (enlarge != 1 && std::isfinite(enlarge) && enlarge > 0 && offer.width > 0 && offer.height > 0 &&
      offer.pixels.size() == static_cast<std::size_t>(offer.width) * offer.height) {
    deviceOffer.width = FrameSide(offer.width, static_cast<float>(enlarge));
    deviceOffer.height = FrameSide(offer.height, static_cast<float>(enlarge));
    deviceOffer.pixels.resize(static_cast<std::size_t>(deviceOffer.width) * deviceOffer.height);
    for (int32 y = 0; y < deviceOffer.height; ++y) {
      const int32 fromY = SourcePixel(y, enlarge, offer.height);
      for (int32 x = 0; x < deviceOffer.width; ++x)
        deviceOffer.pixels[static_cast<std::size_t>(y) * deviceOffer.width + x] =
          offer.pixels[static_cast<std::size_t>(fromY) * offer.width + SourcePixel(x, enlarge, offer.width)];
    }
  }
  device->StartDrag(window, deviceOffer, std::move(save));
}

void ScaledBackend::WaitForEvents(bigtime_t deadline, DisplayBackend::Listener& listener)
{
  // HandleEvent passes events on through outer, so the device may report them only during this
  // call.
  outer = &listener;
  device->WaitForEvents(deadline, *this);
  outer = nullptr;
}

void ScaledBackend::Place(int32 window, const Placement& placement)
{
  // The size first: the display may report the move before it has seen the
  // new size, and a report with the old one would read as a resize.
  ResizeWindow(window, placement.width, placement.height);
  MoveWindow(window, placement.leftTop);
}

void ScaledBackend::HandleEvent(const BackendEvent& event)
{
  using Kind = BackendEvent::Kind;
  BackendEvent logical = event;
  InputEvent& input = logical.input;
  switch (event.kind) {
  case Kind::MouseDown:
  case Kind::MouseUp:
  case Kind::MouseMoved:
  case Kind::MouseLeft:
  case Kind::MouseWheel:
  case Kind::Moved:
    input.screenWhere = Logical(input.screenWhere);
    // Only a move changes the placement; the pointer events share just the conversion of the
    // screen position.
    if (auto known = placements.find(event.window);
        event.kind == Kind::Moved && known != placements.end())
      known->second.leftTop = input.screenWhere;
    break;
  case Kind::Resized:
    // Rounded to the nearest whole size but never to 0: at scale 3, one device pixel gives 0.33,
    // which rounds to 0 and is raised to 1.
    input.width = std::max(1, static_cast<int32>(std::lround(input.width / scale)));
    input.height = std::max(1, static_cast<int32>(std::lround(input.height / scale)));
    if (auto known = placements.find(event.window); known != placements.end()) {
      known->second.width = input.width;
      known->second.height = input.height;
    }
    break;
  case Kind::Destroyed:
    placements.erase(event.window);
    break;
  case Kind::ScaleChanged:
    // A report that changes nothing is not passed on, so the listener does not rescale its windows
    // for it.
    if (device->Scale() == scale)
      return;
    // Set before the loop, because Place converts with it. The placements stay logical: a window
    // 300 wide is still 300 wide, only its device size is computed anew. Place writes the same
    // values back into existing entries, so the iteration stays valid, and the listener hears of
    // the scale once the windows have been placed.
    scale = device->Scale();
    for (const auto& [window, placement] : placements)
      Place(window, placement);
    break;
  default:
    break;
  }
  outer->HandleEvent(logical);
}
