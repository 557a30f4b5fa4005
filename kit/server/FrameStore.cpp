#include "FrameStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32 BytesPerPixel = 4;

// The pixels a rectangle touches, edges included; invalid for NaN. Clamped
// first so that the conversion to int32 is defined for any float.
BRect WholePixels(BRect rect)
{
  auto limit = [](float value) { return std::clamp(value, -1e9f, 1e9f); };
  if (std::isnan(rect.left) || std::isnan(rect.top) || std::isnan(rect.right) ||
      std::isnan(rect.bottom))
    return BRect();
  return BRect(limit(std::floor(rect.left)), limit(std::floor(rect.top)),
               limit(std::ceil(rect.right)), limit(std::ceil(rect.bottom)));
}

} // namespace

bool FrameStore::Post(const uint8* image, int32 bytesPerRow, int32 newWidth, int32 newHeight,
                      BRect dirty)
{
  if (image == nullptr || newWidth < 1 || newHeight < 1 || newWidth > WindowSpec::MaxSide ||
      newHeight > WindowSpec::MaxSide || bytesPerRow < newWidth * BytesPerPixel)
    return false;

  std::scoped_lock guard(lock);
  bool wasEmpty = damage.IsEmpty();
  if (newWidth != width || newHeight != height) {
    std::vector<uint8> resized(static_cast<size_t>(newWidth) * newHeight * BytesPerPixel);
    int32 keptRow = std::min(width, newWidth) * BytesPerPixel;
    for (int32 y = 0; y < std::min(height, newHeight); ++y)
      std::memcpy(&resized[static_cast<size_t>(y) * newWidth * BytesPerPixel],
                  &pixels[static_cast<size_t>(y) * width * BytesPerPixel], keptRow);
    pixels.swap(resized);
    width = newWidth;
    height = newHeight;
    damage.Clear();
    damage.Include(BRect(0, 0, width - 1, height - 1));
  }

  BRect copy = WholePixels(dirty) & BRect(0, 0, width - 1, height - 1);
  if (copy.IsValid()) {
    int32 left = static_cast<int32>(copy.left);
    int32 rowBytes = (static_cast<int32>(copy.right) - left + 1) * BytesPerPixel;
    int32 stride = width * BytesPerPixel;
    for (int32 y = static_cast<int32>(copy.top); y <= static_cast<int32>(copy.bottom); ++y)
      std::memcpy(&pixels[static_cast<size_t>(y) * stride + left * BytesPerPixel],
                  image + static_cast<size_t>(y) * bytesPerRow + left * BytesPerPixel, rowBytes);
    damage.Include(copy);
  }
  return wasEmpty && !damage.IsEmpty();
}

bool FrameStore::DamageAll()
{
  std::scoped_lock guard(lock);
  if (width == 0)
    return false;
  bool wasEmpty = damage.IsEmpty();
  damage.Include(BRect(0, 0, width - 1, height - 1));
  return wasEmpty;
}

void FrameStore::PresentTo(DisplayBackend& backend, int32 window)
{
  std::array<BRect, Damage::MaxRects> shown;
  size_t count = 0;
  {
    std::scoped_lock guard(lock);
    if (damage.IsEmpty())
      return;
    std::span<const BRect> rects = damage.Rects();
    count = rects.size();
    std::copy(rects.begin(), rects.end(), shown.begin());
    damage.Clear();
    backend.CopyPixels(window, FrameView{pixels.data(), width * BytesPerPixel, width, height},
                       std::span<const BRect>(shown.data(), count));
  }
  backend.Present(window, std::span<const BRect>(shown.data(), count));
}
