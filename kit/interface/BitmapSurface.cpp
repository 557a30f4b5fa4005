/*
 * Holds a bitmap's pixels and lends them to Cairo. B_RGB32 pixels live in a Cairo surface; the
 * other formats live in bytes and are converted by Expand before drawing and by Reduce after it,
 * so drawing runs between PrepareSurface and SurfaceChanged. A B_RGB32 bitmap can also be placed
 * in a window's frame: the frame then holds its shown part, and Expose and Cover swap the hidden
 * rest in and out. TakeBack ends a placement by bringing the pixels home.
 */
#include "BitmapSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Region.h"

namespace {

// Cairo's largest image side.
constexpr float kMaxSide = 32767;

// Cairo reports a failed creation through a surface in an error state, not through null, so the
// status has to be checked.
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

// Undoes the multiplication by alpha, rounded and capped at 255: 64 at alpha 128 gives (16320 +
// 64) / 128 = 128. alpha must not be 0.
uint32 Divide(uint32 value, uint32 alpha)
{
  return std::min<uint32>(255, (value * 255 + alpha / 2) / alpha);
}

} // namespace

std::unique_ptr<BitmapSurface> BitmapSurface::Create(const BRect& bounds, color_space space,
                                                     status_t* status)
{
  *status = B_BAD_VALUE;
  if (space != B_RGB32 && space != B_RGBA32 && space != B_CMAP8)
    return nullptr;
  // Bounds are inclusive, so 0 to 99 is 100 pixels. The checks below also reject infinities and
  // NaN before the casts to int32.
  const float w = std::floor(bounds.right - bounds.left + 1);
  const float h = std::floor(bounds.bottom - bounds.top + 1);
  if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
    return nullptr;
  *status = B_NO_MEMORY;
  std::unique_ptr<BitmapSurface> surface(
    new BitmapSurface(bounds, space, static_cast<int32>(w), static_cast<int32>(h)));
  if (!surface->Allocate())
    return nullptr;
  *status = B_OK;
  return surface;
}

BitmapSurface::BitmapSurface(const BRect& bounds, color_space space, int32 width, int32 height)
    : bounds(bounds), space(space), width(width), height(height)
{
}

BitmapSurface::~BitmapSurface()
{
  // The window's pixels under the hidden part go back; the bitmap's own
  // pixels are of no use any more.
  if (placement != nullptr) {
    Cover();
    Leave();
  }
  ForgetSurface();
}

bool BitmapSurface::Allocate()
{
  switch (space) {
  case B_RGB32:
    pixels.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (!IsGood(pixels.get()))
      return false;
    // Cairo chooses the row length here, so it must be read back and not computed from the width.
    bytesPerRow = cairo_image_surface_get_stride(pixels.get());
    return true;
  case B_RGBA32:
    bytesPerRow = width * 4;
    bytes.assign(static_cast<std::size_t>(bytesPerRow) * height, 0);
    // Cairo wants colours multiplied by their alpha, while bytes keeps them unmultiplied, so
    // drawing needs a surface of its own.
    drawing.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // This surface reads bytes directly and ignores alpha. It holds a pointer into the vector,
    // which must therefore not be resized while the surface exists.
    opaqueView.reset(cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_RGB24, width,
                                                         height, bytesPerRow));
    return IsGood(drawing.get()) && IsGood(opaqueView.get());
  case B_CMAP8:
    bytesPerRow = (width + 3) & ~3;
    bytes.assign(static_cast<std::size_t>(bytesPerRow) * height, 0);
    drawing.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    // A second surface with alpha, because B_TRANSPARENT_MAGIC_CMAP8 can only be left clear in one
    // that has it.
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
  if (placement != nullptr) {
    if (uint8* frame = Expose())
      return frame + placement->offset;
  }
  cairo_surface_flush(pixels.get());
  return cairo_image_surface_get_data(pixels.get());
}

int32 BitmapSurface::BitsLength() const
{
  // The last row ends with the bitmap's own pixels, as what follows belongs to the window. For 100
  // by 50 pixels and a stride of 4096 that is 49 * 4096 + 400 = 201104 bytes.
  if (placement != nullptr)
    return (height - 1) * placement->stride + width * 4;
  return bytesPerRow * height;
}

int32 BitmapSurface::BytesPerRow() const
{
  return placement != nullptr ? placement->stride : bytesPerRow;
}

// For B_RGB32 only, the one format that has pixels. While the bitmap is placed, its own memory is
// current for the hidden part at most.
uint32* BitmapSurface::OwnPixel(int32 x, int32 y)
{
  return reinterpret_cast<uint32*>(cairo_image_surface_get_data(pixels.get()) +
                                   static_cast<std::ptrdiff_t>(y) * bytesPerRow) +
         x;
}

// offset is where the bitmap's top left pixel falls in the frame, in bytes, and shown is in the
// bitmap's coordinates. No pixels are copied into the frame: from here on TakeBack reads the shown
// part from there, so the frame has to hold it.
bool BitmapSurface::Place(BitmapHost* host, int32 offset, int32 stride, int64 frameBytes,
                          const BRect& shown, const BView* view, uint32 generation)
{
  // An earlier placement ends first, so the bitmap's own memory is complete even when the new
  // place is refused below.
  TakeBack();
  const BRect all(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  // Rows that do not overlap each other, all inside the frame's memory,
  // and a shown part that is most of the bitmap, so that swapping the rest
  // costs less than the copy it saves.
  if (space != B_RGB32 || host == nullptr || !shown.IsValid() || (all & shown) != shown ||
      offset < 0 || int64{width} * 4 > stride ||
      int64{offset} + int64{height - 1} * stride + int64{width} * 4 > frameBytes ||
      int64{height - 1} * stride + int64{width} * 4 > std::numeric_limits<int32>::max())
    return false;
  const auto shownWidth = static_cast<int32>(shown.right - shown.left) + 1;
  const auto shownHeight = static_cast<int32>(shown.bottom - shown.top) + 1;
  // At least half must be shown: of 100 by 100 pixels, 100 by 50 is accepted and 100 by 49 is not.
  if (int64{shownWidth} * shownHeight * 2 < int64{width} * height)
    return false;
  uint8* frame = host->FramePixels();
  if (frame == nullptr)
    return false;

  auto placed = std::make_unique<Placement>();
  placed->host = host;
  placed->view = view;
  placed->offset = offset;
  placed->stride = stride;
  placed->generation = generation;
  placed->shown = shown;
  const auto left = static_cast<int32>(shown.left), right = static_cast<int32>(shown.right);
  const auto top = static_cast<int32>(shown.top), bottom = static_cast<int32>(shown.bottom);
  std::size_t count = 0;
  const auto hide = [&](int32 x, int32 y, int32 n) {
    if (n > 0) {
      placed->hidden.push_back({x, y, n});
      count += static_cast<std::size_t>(n);
    }
  };
  // Collects the hidden pixels as runs within a row. With 10 by 4 pixels and columns 1 to 8 of
  // rows 0 to 2 shown, rows 0 to 2 give two runs of one pixel each and row 3 a run of 10, 16
  // pixels in all.
  for (int32 y = 0; y < height; ++y) {
    if (y < top || y > bottom) {
      hide(0, y, width);
      continue;
    }
    hide(0, y, left);
    hide(right + 1, y, width - 1 - right);
  }
  // One buffer for all runs, filled and read in the order of hidden; Expose and Cover step through
  // both together.
  placed->under.resize(count);
  // Draws straight into the frame's memory. Its data pointer later serves to recognise whether the
  // host still has the same memory.
  placed->alias.reset(cairo_image_surface_create_for_data(frame + offset, CAIRO_FORMAT_RGB24, width,
                                                          height, stride));
  if (!IsGood(placed->alias.get()))
    return false;
  // Turns the byte offset into frame pixels: with a stride of 4096, offset 8232 is column 10 of
  // row 2.
  const int32 x0 = offset % stride / 4, y0 = offset / stride;
  placed->onFrame = shown.OffsetByCopy(static_cast<float>(x0), static_cast<float>(y0));
  placement = std::move(placed);
  return true;
}

bool BitmapSurface::IsPlacedAt(const BitmapHost* host, int32 offset, const BRect& shown) const
{
  return placement != nullptr && placement->host == host && placement->offset == offset &&
         placement->shown == shown;
}

bool BitmapSurface::IsPlacedIn(const BitmapHost* host) const
{
  return placement != nullptr && placement->host == host;
}

BRect BitmapSurface::ShownOnFrame() const
{
  return placement != nullptr ? placement->onFrame : BRect();
}

const BView* BitmapSurface::ShownBy() const
{
  return placement != nullptr ? placement->view : nullptr;
}

uint32 BitmapSurface::PlacedGeneration() const
{
  return placement != nullptr ? placement->generation : 0;
}

namespace {

// Most runs are one pixel (a column beside the part shown), for which a
// call to memcpy costs more than the copy.
void CopyWords(uint32* to, const uint32* from, int32 count)
{
  if (count == 1) {
    *to = *from;
    return;
  }
  std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
}

} // namespace

// Makes the whole bitmap present in the frame, so that it can be drawn on or handed out by Bits.
// Needs a placement; null means that it has ended and the bitmap's own memory counts again.
uint8* BitmapSurface::Expose()
{
  uint8* frame = placement->host->ExposeBitmap(this);
  // Views moved since it was placed: the host took it back.
  if (placement == nullptr)
    return nullptr;
  Placement& p = *placement;
  // The frame's memory is the one the bitmap was placed in, or the host
  // broke its word: then the pixels the window showed are lost, but nothing
  // is written where it does not belong.
  if (frame == nullptr || cairo_image_surface_get_data(p.alias.get()) != frame + p.offset) {
    p.exposed = false;
    Leave();
    return nullptr;
  }
  // A second swap would save the bitmap's pixels as if they were the window's.
  if (p.exposed)
    return frame;
  uint32* under = p.under.data();
  for (const Run& run : p.hidden) {
    auto* at = reinterpret_cast<uint32*>(frame + p.offset +
                                         static_cast<std::ptrdiff_t>(run.y) * p.stride) +
               run.x;
    // The window's pixels must be saved before the bitmap's overwrite them.
    CopyWords(under, at, run.count);
    CopyWords(at, OwnPixel(run.x, run.y), run.count);
    under += run.count;
  }
  p.exposed = true;
  return frame;
}

// Reverses Expose: the hidden pixels return to the bitmap's own memory and the window's to the
// frame. The bitmap stays placed, with its shown part still in the frame.
void BitmapSurface::Cover()
{
  if (placement == nullptr || !placement->exposed)
    return;
  Placement& p = *placement;
  // Drawing that Cairo still holds back must reach the frame before its pixels are read.
  cairo_surface_flush(p.alias.get());
  uint8* frame = p.host->FramePixels();
  p.exposed = false;
  if (frame == nullptr || cairo_image_surface_get_data(p.alias.get()) != frame + p.offset)
    return;
  const uint32* under = p.under.data();
  for (const Run& run : p.hidden) {
    auto* at = reinterpret_cast<uint32*>(frame + p.offset +
                                         static_cast<std::ptrdiff_t>(run.y) * p.stride) +
               run.x;
    // The bitmap's pixels are saved first, since the next copy replaces them in the frame.
    CopyWords(OwnPixel(run.x, run.y), at, run.count);
    CopyWords(at, under, run.count);
    under += run.count;
  }
}

void BitmapSurface::TakeBack()
{
  if (placement == nullptr)
    return;
  // Cover brings home the hidden pixels; the loop below adds the shown ones, row by row.
  Cover();
  const Placement& p = *placement;
  const uint8* frame = p.host->FramePixels();
  if (frame != nullptr && cairo_image_surface_get_data(p.alias.get()) == frame + p.offset) {
    const auto left = static_cast<int32>(p.shown.left);
    const auto bytes = static_cast<std::size_t>(p.shown.right - p.shown.left + 1) * 4;
    for (auto y = static_cast<int32>(p.shown.top); y <= static_cast<int32>(p.shown.bottom); ++y)
      std::memcpy(OwnPixel(left, y),
                  frame + p.offset + static_cast<std::ptrdiff_t>(y) * p.stride + left * 4, bytes);
  }
  Leave();
}

// Drops the placement without moving pixels, so callers first rescue what they need. The host is
// told last, when the bitmap already counts as unplaced.
void BitmapSurface::Leave()
{
  // The painter draws on the frame: it goes with the placement.
  ForgetSurface();
  BitmapHost* host = placement->host;
  placement.reset();
  // Cover and TakeBack write this memory behind Cairo's back.
  cairo_surface_mark_dirty(pixels.get());
  host->BitmapLeft(this);
}

BRect BitmapSurface::Clip(const BRect& area) const
{
  const BRect all(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  const BRect part = area & all;
  if (!part.IsValid())
    return BRect();
  // Rounds outwards to whole pixels, so 2.3 to 4.1 becomes 2 to 5. The area was cut to the bitmap
  // first and therefore cannot grow past its edge.
  return BRect(std::floor(part.left), std::floor(part.top), std::ceil(part.right),
               std::ceil(part.bottom));
}

// Converts the stored pixels of area into target, in Cairo's format.
void BitmapSurface::Expand(cairo_surface_t* target, const BRect& area)
{
  const BRect r = Clip(area);
  if (!r.IsValid())
    return;
  const bool withAlpha = cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32;
  const auto left = static_cast<int32>(r.left), right = static_cast<int32>(r.right);
  cairo_surface_flush(target);
  for (auto y = static_cast<int32>(r.top); y <= static_cast<int32>(r.bottom); ++y) {
    const uint8* in = bytes.data() + static_cast<std::size_t>(y) * bytesPerRow;
    uint32* out = Row(target, y);
    for (int32 x = left; x <= right; ++x) {
      if (space == B_CMAP8) {
        const rgb_color c = system_colors()->color_list[in[x]];
        // The magic index is clear only in a target with alpha; elsewhere it shows its palette
        // colour.
        const bool clear = withAlpha && in[x] == B_TRANSPARENT_MAGIC_CMAP8;
        out[x] = clear ? 0
                       : 0xff000000u | (uint32{c.red} << 16) | (uint32{c.green} << 8) | c.blue;
        continue;
      }
      const uint8* p = in + x * 4;
      const uint32 a = p[3];
      // Multiplies each colour by alpha with rounding: 200 at alpha 128 becomes (25600 + 127) /
      // 255 = 100.
      out[x] = (a << 24) | (((p[2] * a + 127) / 255) << 16) | (((p[1] * a + 127) / 255) << 8) |
               ((p[0] * a + 127) / 255);
    }
  }
  cairo_surface_mark_dirty_rectangle(target, left, static_cast<int>(r.top), right - left + 1,
                                     static_cast<int>(r.bottom - r.top) + 1);
}

// Converts what was drawn back into the stored format. The way there and back can lose a little:
// 200 at alpha 128 was stored as 100 and returns as 199. Only the changed area is therefore
// rewritten.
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
        out[x] = index_for_color(make_color((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff));
        continue;
      }
      uint8* q = out + x * 4;
      const uint32 a = p >> 24;
      // Nothing is left to recover a colour from at alpha 0, and Divide would divide by zero.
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

// Call this before drawing and SurfaceChanged after it. For the converted formats only the frame
// of area is brought up to date, so a change reported later must lie within it, or Reduce would
// store stale pixels.
cairo_surface_t* BitmapSurface::PrepareSurface(const Region& area)
{
  if (placement != nullptr && Expose() != nullptr) {
    cairo_surface_mark_dirty(placement->alias.get());
    return placement->alias.get();
  }
  if (space == B_RGB32) {
    // The pixels may have been written through Bits() since Cairo last saw them.
    cairo_surface_mark_dirty(pixels.get());
    return pixels.get();
  }
  Expand(drawing.get(), area.Frame());
  return drawing.get();
}

void BitmapSurface::SurfaceChanged(const BRect& changed)
{
  if (placement != nullptr) {
    // The alias shares the frame's memory, so a flush is enough and nothing is converted.
    cairo_surface_flush(placement->alias.get());
    return;
  }
  if (space == B_RGB32) {
    cairo_surface_flush(pixels.get());
    return;
  }
  Reduce(changed);
}

// The bitmap as a source for drawing; the surface stays owned by this object. opaque ignores alpha
// and the transparent index, and makes no difference for B_RGB32.
cairo_surface_t* BitmapSurface::Source(bool opaque)
{
  // Drawn anywhere but in place: from its own memory.
  TakeBack();
  const BRect all(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  switch (space) {
  case B_RGB32:
    cairo_surface_mark_dirty(pixels.get());
    return pixels.get();
  case B_RGBA32:
    if (opaque) {
      // The view shares bytes, which can be written through Bits without Cairo noticing.
      cairo_surface_mark_dirty(opaqueView.get());
      return opaqueView.get();
    }
    Expand(drawing.get(), all);
    return drawing.get();
  case B_CMAP8: {
    cairo_surface_t* target = opaque ? drawing.get() : translucent.get();
    Expand(target, all);
    return target;
  }
  default:
    return nullptr;
  }
}
