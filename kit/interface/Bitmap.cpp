/*
 * Gives a BBitmap its pixels and, on request, a tree of views that draws on them. The pixels
 * belong to a BitmapSurface, and the methods forward to it or to the root view attached to it.
 * When no surface could be made the object still exists: InitCheck tells why, and the other
 * methods return null, zero or a scale of 1, or do nothing.
 */
#include "Bitmap.h"

#include <algorithm>
#include <cstring>

#include "BitmapSurface.h"
#include "View.h"

namespace {

int32 PixelSize(color_space space)
{
  return space == B_CMAP8 ? 1 : 4;
}

// The 32-bit layouts store blue, green, red, then a fourth byte, which is read as alpha only for
// B_RGBA32.
rgb_color ReadPixel(const uint8* p, color_space space)
{
  switch (space) {
  case B_CMAP8:
    return system_colors()->color_list[p[0]];
  case B_RGBA32:
    return make_color(p[2], p[1], p[0], p[3]);
  default:
    return make_color(p[2], p[1], p[0]);
  }
}

void WritePixel(uint8* p, color_space space, rgb_color c)
{
  switch (space) {
  case B_CMAP8:
    p[0] = index_for_color(c);
    return;
  default:
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
    p[3] = c.alpha;
    return;
  }
}

} // namespace

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool /*needsContiguousMemory*/)
    : BBitmap(bounds, acceptsViews ? uint32{B_BITMAP_ACCEPTS_VIEWS} : 0u, space)
{
}

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space, float scale)
    : bounds(bounds), space(space), locker("bitmap"),
      surface(BitmapSurface::Create(bounds, space, &status, scale))
{
  if ((flags & B_BITMAP_ACCEPTS_VIEWS) == 0 || surface == nullptr)
    return;
  root = std::make_unique<BView>(surface->Frame(), "bitmap", B_FOLLOW_NONE, 0);
  root->Attach(surface.get(), nullptr);
}

// The views go before the pixels they draw on.
BBitmap::~BBitmap()
{
  root.reset();
}

void BBitmap::AddChild(BView* view)
{
  if (root == nullptr || view == nullptr)
    return;
  root->AddChild(view);
}

bool BBitmap::RemoveChild(BView* view)
{
  return root != nullptr && root->RemoveChild(view);
}

int32 BBitmap::CountChildren() const
{
  return root != nullptr ? root->CountChildren() : 0;
}

BView* BBitmap::ChildAt(int32 index) const
{
  return root != nullptr ? root->ChildAt(index) : nullptr;
}

BView* BBitmap::FindView(const char* name) const
{
  if (root == nullptr)
    return nullptr;
  // Starts at root's children, so that a search for "bitmap" does not return the root view itself.
  for (int32 i = 0; i < root->CountChildren(); ++i)
    if (BView* found = root->ChildAt(i)->FindView(name))
      return found;
  return nullptr;
}

status_t BBitmap::InitCheck() const
{
  return status;
}

void* BBitmap::Bits() const
{
  return surface != nullptr ? surface->Bits() : nullptr;
}

int32 BBitmap::BitsLength() const
{
  return surface != nullptr ? surface->BitsLength() : 0;
}

float BBitmap::Scale() const
{
  return surface != nullptr ? surface->Scale() : 1;
}

int32 BBitmap::BytesPerRow() const
{
  return surface != nullptr ? surface->BytesPerRow() : 0;
}

// offset counts bytes in the layout of from, not of the bitmap. Converting B_CMAP8 to a B_RGB32
// bitmap 3 pixels wide, rows are 4 and 12 bytes: with offset 8, the pixel at x 1, y 2 has source
// position 9, is read from data[1] and is written at byte 28.
void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space from)
{
  if (surface == nullptr || data == nullptr || length <= 0 || offset < 0)
    return;
  if (from != B_RGB32 && from != B_RGBA32 && from != B_CMAP8)
    return;
  uint8* bits = surface->Bits();
  const auto* in = static_cast<const uint8*>(data);
  if (from == space) {
    // Added in 64 bits, so that the sum cannot overflow before it is cut to the bitmap's length.
    const int32 end = std::min<int64>(int64{offset} + length, BitsLength());
    if (offset < end)
      std::memcpy(bits + offset, in, static_cast<std::size_t>(end - offset));
    return;
  }

  const int32 width = surface->Width(), height = surface->Height();
  const int32 inRow = BitmapSurface::RowBytes(from, width), inPixel = PixelSize(from);
  const int64 end = int64{offset} + length;
  for (int32 y = 0; y < height; ++y) {
    for (int32 x = 0; x < width; ++x) {
      const int64 at = int64{y} * inRow + int64{x} * inPixel;
      // Skips pixels that data does not hold completely, and so never reads outside it.
      if (at < offset || at + inPixel > end)
        continue;
      WritePixel(bits + int64{y} * BytesPerRow() + int64{x} * PixelSize(space), space,
                 ReadPixel(in + (at - offset), from));
    }
  }
}
