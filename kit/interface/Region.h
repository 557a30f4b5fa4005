#pragma once

// A set of whole pixels kept as disjoint inclusive rectangles: the visible
// part of a view, its clip.

#include <vector>

#include "Rect.h"

class Region {
public:
  Region() = default;
  explicit Region(const BRect& rect) { Set(rect); }

  void Set(const BRect& rect);
  void MakeEmpty() { rects.clear(); }
  void IntersectWith(const BRect& rect);
  void Exclude(const BRect& rect);

  const std::vector<BRect>& Rects() const { return rects; }
  bool IsEmpty() const { return rects.empty(); }
  // The smallest rectangle holding the region; invalid when it is empty.
  BRect Frame() const;

private:
  std::vector<BRect> rects;
};
