#pragma once

// A rectangle in whole pixels that includes its right and bottom edges:
// BRect(0, 0, 199, 99) covers 200 by 100 pixels. Width() and Height() give
// the distance between the edges, one less than the pixel count. A rectangle
// whose right is left of its left (or bottom above its top) is invalid and
// covers nothing; the default one is invalid.

#include "Point.h"
#include "SupportDefs.h"

class BRect {
public:
  constexpr BRect() = default;
  constexpr BRect(float left, float top, float right, float bottom)
      : left(left), top(top), right(right), bottom(bottom) {}
  constexpr BRect(BPoint leftTop, BPoint rightBottom)
      : BRect(leftTop.x, leftTop.y, rightBottom.x, rightBottom.y) {}

  constexpr void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }

  constexpr float Width() const { return right - left; }
  constexpr float Height() const { return bottom - top; }
  constexpr int32 IntegerWidth() const { return static_cast<int32>(right - left); }
  constexpr int32 IntegerHeight() const { return static_cast<int32>(bottom - top); }
  constexpr bool IsValid() const { return left <= right && top <= bottom; }

  constexpr BPoint LeftTop() const { return {left, top}; }
  constexpr BPoint RightBottom() const { return {right, bottom}; }
  constexpr BPoint LeftBottom() const { return {left, bottom}; }
  constexpr BPoint RightTop() const { return {right, top}; }

  constexpr bool Contains(BPoint p) const
  {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  constexpr bool Contains(const BRect& r) const
  {
    return r.IsValid() && IsValid() && r.left >= left && r.right <= right && r.top >= top &&
           r.bottom <= bottom;
  }
  constexpr bool Intersects(const BRect& r) const { return (*this & r).IsValid(); }

  constexpr BRect& InsetBy(float dx, float dy)
  {
    left += dx; top += dy; right -= dx; bottom -= dy;
    return *this;
  }
  constexpr BRect& OffsetBy(float dx, float dy)
  {
    left += dx; top += dy; right += dx; bottom += dy;
    return *this;
  }
  constexpr BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
  constexpr BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
  constexpr BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
  constexpr BRect InsetByCopy(float dx, float dy) const { BRect r = *this; return r.InsetBy(dx, dy); }
  constexpr BRect OffsetByCopy(float dx, float dy) const { BRect r = *this; return r.OffsetBy(dx, dy); }
  constexpr BRect OffsetToCopy(float x, float y) const { BRect r = *this; return r.OffsetTo(x, y); }

  // Intersection; invalid when the two do not overlap.
  constexpr BRect operator&(const BRect& r) const
  {
    return {left > r.left ? left : r.left, top > r.top ? top : r.top,
            right < r.right ? right : r.right, bottom < r.bottom ? bottom : r.bottom};
  }
  // Smallest rectangle holding both; an invalid operand is ignored.
  constexpr BRect operator|(const BRect& r) const
  {
    if (!IsValid())
      return r;
    if (!r.IsValid())
      return *this;
    return {left < r.left ? left : r.left, top < r.top ? top : r.top,
            right > r.right ? right : r.right, bottom > r.bottom ? bottom : r.bottom};
  }
  constexpr bool operator==(const BRect& other) const = default;

  float left = 0;
  float top = 0;
  float right = -1;
  float bottom = -1;
};
