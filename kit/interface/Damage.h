#pragma once

// The part of a window that changed since it was last presented: a few
// rectangles in whole pixels, edges included. Overlapping rectangles merge;
// past MaxRects the two whose bounding rectangle adds the least area merge,
// so the list never allocates, presenting stays a handful of copies, and
// charts side by side that each changed a few rows stay apart. Used by the
// window that draws and by the server that presents.

#include <array>
#include <span>

#include <Rect.h>

class Damage {
public:
  static constexpr int MaxRects = 16;

  // Adds a valid rectangle.
  void Include(BRect rect)
  {
    // Each merge removes a rectangle, so this ends.
    for (int i = 0; i < count;) {
      if (!rects[i].Intersects(rect)) {
        ++i;
        continue;
      }
      rect = rect | rects[i];
      rects[i] = rects[--count];
      i = 0;
    }
    if (count < MaxRects) {
      rects[count++] = rect;
      return;
    }
    // Full: the new rectangle joins the one it grows least, unless two
    // already listed grow less together; the merged one may now overlap
    // others, so it is included again.
    // first < 0: the new one joins rects[-1 - first]; else rects[first]
    // and rects[second] merge.
    int first = -1, second = 0;
    double least = Growth(rect, rects[0]);
    for (int i = 0; i < count; ++i) {
      if (const double grown = Growth(rect, rects[i]); grown < least) {
        first = -1 - i;
        least = grown;
      }
      for (int j = i + 1; j < count; ++j)
        if (const double grown = Growth(rects[i], rects[j]); grown < least) {
          first = i;
          second = j;
          least = grown;
        }
    }
    if (first < 0) {
      const int other = -1 - first;
      const BRect merged = rect | rects[other];
      rects[other] = rects[--count];
      Include(merged);
      return;
    }
    const BRect merged = rects[first] | rects[second];
    rects[second] = rects[--count];
    rects[first] = rects[--count];
    Include(merged);
    Include(rect);
  }
  bool IsEmpty() const { return count == 0; }
  std::span<const BRect> Rects() const { return {rects.data(), static_cast<size_t>(count)}; }
  void Clear() { count = 0; }

private:
  static double Area(const BRect& r)
  {
    return (double{r.right} - r.left + 1) * (double{r.bottom} - r.top + 1);
  }
  // The pixels the bounding rectangle of a and b holds beyond theirs.
  static double Growth(const BRect& a, const BRect& b) { return Area(a | b) - Area(a) - Area(b); }

  std::array<BRect, MaxRects> rects;
  int count = 0;
};
