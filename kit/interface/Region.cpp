#include "Region.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole pixels only: a region never holds part of a pixel.
BRect Snap(const BRect& r)
{
  return BRect(std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom));
}

} // namespace

void Region::Set(const BRect& rect)
{
  rects.clear();
  if (rect.IsValid())
    rects.push_back(Snap(rect));
}

void Region::IntersectWith(const BRect& rect)
{
  std::size_t kept = 0;
  for (const BRect& r : rects) {
    const BRect part = r & rect;
    if (part.IsValid())
      rects[kept++] = Snap(part);
  }
  rects.resize(kept);
}

void Region::Exclude(const BRect& rect)
{
  if (!rect.IsValid())
    return;
  const BRect hole = Snap(rect);
  std::vector<BRect> result;
  result.reserve(rects.size() + 4);
  for (const BRect& r : rects) {
    if (!r.Intersects(hole)) {
      result.push_back(r);
      continue;
    }
    // Up to four pieces around the hole: full-width bands above and below,
    // and the parts left and right of it between them.
    if (r.top < hole.top)
      result.emplace_back(r.left, r.top, r.right, hole.top - 1);
    if (r.bottom > hole.bottom)
      result.emplace_back(r.left, hole.bottom + 1, r.right, r.bottom);
    const float top = std::max(r.top, hole.top);
    const float bottom = std::min(r.bottom, hole.bottom);
    if (r.left < hole.left)
      result.emplace_back(r.left, top, hole.left - 1, bottom);
    if (r.right > hole.right)
      result.emplace_back(hole.right + 1, top, r.right, bottom);
  }
  rects = std::move(result);
}

BRect Region::Frame() const
{
  BRect frame;
  for (const BRect& r : rects)
    frame = frame | r;
  return frame;
}
