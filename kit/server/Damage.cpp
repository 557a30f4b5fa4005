#include "Damage.h"

void Damage::Include(BRect rect)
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
  if (count == MaxRects) {
    for (const BRect& other : Rects())
      rect = rect | other;
    count = 0;
  }
  rects[count++] = rect;
}
