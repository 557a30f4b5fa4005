/*
 * Keeps a bitmap's pixels and the Cairo surfaces over them in step. Create checks the request,
 * then allocates what the colour space needs. Around each drawing, PrepareSurface brings the
 * drawing surface up to date and SurfaceChanged carries the result back; Source does the first
 * half for a reader. B_RGB32 shares one memory with Cairo and needs only flushes and dirty marks,
 * while the other spaces convert through Expand and Reduce.
 */
#include "BitmapSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Region.h"
#include "ServerPort.h"

namespace {

// Cairo's largest image side.
constexpr float kMaxSide = 32767;

// Cairo reports a failed creation through an error surface rather than null, so the status has to
// be asked too.
bool IsGood(cairo_surface_t* surface)
{
  return surface != nullptr && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

uint32* Row(cairo_surface_t* surface, int32 y)
{
  return reinterpret_cast<uint32*>(cairo_image_surface_get_data(surface) +
                                   static_cast<std::ptrdiff_t>(y) *
                                       cairo_image_surface_get_stride(surface));
}

// Undoes the premultiplication of one colour channel, rounded to the nearest; alpha must not be 0.
// A round trip can lose a step: 200 at alpha 128 is stored as 100 and comes back as 199. The limit
// of 255 covers a channel larger than its alpha.
uint32 Divide(uint32 value, uint32 alpha)
{
  return std::min<uint32>(255, (value * 255 + alpha / 2) / alpha);
}

} // namespace

std::unique_ptr<BitmapSurface> BitmapSurface::Create(const BRect& bounds, color_space space,
                                                     status_t* status, float scale)
{
  *status = B_BAD_VALUE;
  // Written as a negated range so that a NaN scale is refused as well.
  if ((space != B_RGB32 && space != B_RGBA32 && space != B_CMAP8) || !(scale >= 1 && scale <= 4))
    return nullptr;
  // Edges are inclusive, hence the 1: bounds from 10 to 109 are 100 pixels wide, and the frame
  // then runs from 0 to 99.
  const float w = std::floor(bounds.right - bounds.left + 1);
  const float h = std::floor(bounds.bottom - bounds.top + 1);
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1)
    return nullptr;
  const double pixelsWide = DeviceSide(w, scale), pixelsHigh = DeviceSide(h, scale);
  // Checked while still doubles, so that the casts to int32 below are in range.
  if (pixelsWide > kMaxSide || pixelsHigh > kMaxSide)
    return nullptr;
  *status = B_NO_MEMORY;
  std::unique_ptr<BitmapSurface> surface(new BitmapSurface(
    bounds, BRect(0, 0, w - 1, h - 1), scale, space, static_cast<int32>(pixelsWide),
    static_cast<int32>(pixelsHigh)));
  if (!surface->Allocate())
    return nullptr;
  *status = B_OK;
  return surface;
}

BitmapSurface::BitmapSurface(const BRect& bounds, const BRect& frame, float scale,
                             color_space space, int32 width, int32 height)
    : bounds(bounds), frame(frame), scale(scale), space(space), width(width), height(height)
{
}

BitmapSurface::~BitmapSurface()
{
  // The painter lives in the base class, which is destroyed after these members, so it has to go
  // before the surface it draws on.
  ForgetSurface();
}

bool BitmapSurface::Allocate()
{
  if (!AllocatePixels())
    return false;
  // Surfaces that this colour space does not use are null here. The others all get the scale, so
  // that drawing on them and drawing from them both count in logical pixels.
  for (cairo_surface_t* surface : {pixels.get(), drawing.get(), opaqueView.get(), translucent.get()})
    if (surface != nullptr)
      cairo_surface_set_device_scale(surface, scale, scale);
  return true;
}

bool BitmapSurface::AllocatePixels()
{
  // Cairo's stride for 32-bit pixels is the same four bytes a pixel.
  bytesPerRow = RowBytes(space, width);
  switch (space) {
  case B_RGB32:
    memory = PixelMemory(static_cast<std::size_t>(bytesPerRow) * height, PixelMemory::Kind::Private);
    if (memory.Pixels() == nullptr)
      return false;
    pixels.reset(cairo_image_surface_create_for_data(memory.Pixels(), CAIRO_FORMAT_RGB24, width,
                                                     height, bytesPerRow));
    return IsGood(pixels.get());
  case B_RGBA32:
    bytes.assign(static_cast<std::size_t>(bytesPerRow) * height, 0);
    drawing.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Points straight into bytes, which therefore must not be resized from here on.
    opaqueView.reset(cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_RGB24, width,
                                                         height, bytesPerRow));
    return IsGood(drawing.get()) && IsGood(opaqueView.get());
  case B_CMAP8:
    bytes.assign(static_cast<std::size_t>(bytesPerRow) * height, 0);
    drawing.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    translucent.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    return IsGood(drawing.get()) && IsGood(translucent.get());
  default:
    return false;
  }
}

uint8* BitmapSurface::Bits()
{
  if (space != B_RGB32)
    return bytes.data();
  // Completes Cairo's pending drawing before the caller touches the memory. Writes made through
  // the pointer are picked up later, when PrepareSurface or Source marks the surface dirty.
  cairo_surface_flush(pixels.get());
  return cairo_image_surface_get_data(pixels.get());
}

int32 BitmapSurface::BitsLength() const
{
  return bytesPerRow * height;
}

int32 BitmapSurface::BytesPerRow() const
{
  return bytesPerRow;
}

BRect BitmapSurface::Clip(const BRect& area) const
{
  if (!area.IsValid())
    return BRect();
  // Rounds outward in logical pixels before scaling, so that partly touched pixels count: 2.3 to
  // 7.4 becomes 2 to 8.
  const BRect whole(std::floor(area.left), std::floor(area.top), std::ceil(area.right),
                    std::ceil(area.bottom));
  const BRect all(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  return DeviceRect(whole, scale) & all;
}

void BitmapSurface::Expand(cairo_surface_t* target, const BRect& area)
{
  const BRect r = Clip(area);
  if (!r.IsValid())
    return;
  const bool withAlpha = cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32;
  const auto left = static_cast<int32>(r.left), right = static_cast<int32>(r.right);
  // Cairo must be finished with the surface before its memory is written directly, and must be
  // told afterwards which part changed.
  cairo_surface_flush(target);
  for (auto y = static_cast<int32>(r.top); y <= static_cast<int32>(r.bottom); ++y) {
    const uint8* in = bytes.data() + static_cast<std::size_t>(y) * bytesPerRow;
    uint32* out = Row(target, y);
    for (int32 x = left; x <= right; ++x) {
      if (space == B_CMAP8) {
        const rgb_color c = system_colors()->color_list[in[x]];
        // Only a target with alpha can show the transparent index as a hole; otherwise it gets its
        // palette colour.
        const bool clear = withAlpha && in[x] == B_TRANSPARENT_MAGIC_CMAP8;
        out[x] = clear ? 0
                       : 0xff000000u | (uint32{c.red} << 16) | (uint32{c.green} << 8) | c.blue;
        continue;
      }
      const uint8* p = in + x * 4;
      const uint32 a = p[3];
      // Cairo wants colours premultiplied by alpha, so each channel is scaled and rounded: 200 at
      // alpha 128 becomes 100.
      out[x] = (a << 24) | (((p[2] * a + 127) / 255) << 16) | (((p[1] * a + 127) / 255) << 8) |
               ((p[0] * a + 127) / 255);
    }
  }
  cairo_surface_mark_dirty_rectangle(target, left, static_cast<int>(r.top), right - left + 1,
                                     static_cast<int>(r.bottom - r.top) + 1);
}

void BitmapSurface::Reduce(const BRect& area)
{
  const BRect r = Clip(area);
  if (!r.IsValid())
    return;
  cairo_surface_flush(drawing.get());
  for (auto y = static_cast<int32>(r.top); y <= static_cast<int32>(r.bottom); ++y) {
    const uint32* in = Row(drawing.get(), y);
    uint8* out = bytes.data() + static_cast<std::size_t>(y) * bytesPerRow;
    for (auto x = static_cast<int32>(r.left); x <= static_cast<int32>(r.right); ++x) {
      const uint32 p = in[x];
      if (space == B_CMAP8) {
        // The drawing surface has no alpha in this space, so the index is chosen by colour alone.
        out[x] = index_for_color(make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff));
        continue;
      }
      uint8* q = out + x * 4;
      const uint32 a = p >> 24;
      // A fully transparent pixel has no colour left to recover, and Divide would divide by zero.
      if (a == 0) {
        std::memset(q, 0, 4);
        continue;
      }
      q[0] = static_cast<uint8>(Divide(p & 0xff, a));
      q[1] = static_cast<uint8>(Divide((p >> 8) & 0xff, a));
      q[2] = static_cast<uint8>(Divide((p >> 16) & 0xff, a));
      q[3] = static_cast<uint8>(a);
    }
  }
}

cairo_surface_t* BitmapSurface::PrepareSurface(const Region& area)
{
  if (space == B_RGB32) {
    // The pixels may have been written through Bits() since Cairo last saw them.
    cairo_surface_mark_dirty(pixels.get());
    return pixels.get();
  }
  // Converts the bounding rectangle of area, which may be more than the region itself.
  Expand(drawing.get(), area.Frame());
  return drawing.get();
}

void BitmapSurface::SurfaceChanged(const BRect& changed)
{
  if (space == B_RGB32) {
    cairo_surface_flush(pixels.get());
    return;
  }
  // An invalid rectangle, meaning that nothing changed, ends in Clip and writes nothing.
  Reduce(changed);
}

// The conversions refill a whole surface from bytes, and some of them use the one that views draw
// on. Call it outside a PrepareSurface and SurfaceChanged pair, or drawing not yet written back is
// overwritten.
cairo_surface_t* BitmapSurface::Source(bool opaque)
{
  switch (space) {
  case B_RGB32:
    cairo_surface_mark_dirty(pixels.get());
    return pixels.get();
  case B_RGBA32:
    // Needs no conversion: RGB24 ignores the fourth byte, so the straight colours can be shown in
    // place.
    if (opaque) {
      cairo_surface_mark_dirty(opaqueView.get());
      return opaqueView.get();
    }
    Expand(drawing.get(), frame);
    return drawing.get();
  case B_CMAP8: {
    cairo_surface_t* target = opaque ? drawing.get() : translucent.get();
    Expand(target, frame);
    return target;
  }
  default:
    return nullptr;
  }
}
