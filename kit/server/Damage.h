#pragma once

// The part of a window that changed since it was last presented: a few
// rectangles in whole pixels, edges included. Overlapping rectangles merge;
// past MaxRects everything merges into one bounding rectangle, so the list
// never allocates and presenting stays a handful of copies.

#include <array>
#include <span>

#include <Rect.h>

class Damage {
public:
  static constexpr int MaxRects = 8;

  // Adds a valid rectangle.
  void Include(BRect rect);
  bool IsEmpty() const { return count == 0; }
  std::span<const BRect> Rects() const { return {rects.data(), static_cast<size_t>(count)}; }
  void Clear() { count = 0; }

private:
  std::array<BRect, MaxRects> rects;
  int count = 0;
};
