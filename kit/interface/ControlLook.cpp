/*
 * Derives the lit and shaded edge colours from a base colour and strokes them as one-pixel bevels;
 * a groove is a sunken bevel with a raised one inside it. DrawBevel puts the view's high colour
 * back, but its pen ends at the last point stroked.
 */
#include "ControlLook.h"

#include <algorithm>

#include "View.h"

namespace {

uint8 Scale(uint8 value, float factor)
{
  // The added 0.5 rounds to nearest: 216 darkened by 0.3 is 151.2, then 151.7, cut to 151.
  return static_cast<uint8>(std::clamp(static_cast<float>(value) * factor + 0.5f, 0.0f, 255.0f));
}

} // namespace

rgb_color ControlLook::Light(rgb_color base)
{
  // Half way to white: 216 becomes 236, a bright edge that still reads as grey.
  auto lift = [](uint8 v) { return static_cast<uint8>(v + (255 - v) / 2); };
  return make_color(lift(base.red), lift(base.green), lift(base.blue), 255);
}

rgb_color ControlLook::Dark(rgb_color base)
{
  return Darken(base, 0.3f);
}

rgb_color ControlLook::Darken(rgb_color base, float factor)
{
  const float keep = 1 - std::clamp(factor, 0.0f, 1.0f);
  return make_color(Scale(base.red, keep), Scale(base.green, keep), Scale(base.blue, keep), 255);
}

void ControlLook::DrawBevel(BView* view, BRect rect, rgb_color base, bool raised)
{
  const rgb_color saved = view->HighColor();
  const rgb_color topLeft = raised ? Light(base) : Dark(base);
  const rgb_color bottomRight = raised ? Dark(base) : Light(base);
  view->SetHighColor(topLeft);
  view->StrokeLine(rect.LeftBottom(), rect.LeftTop());
  // Goes on from the pen position the previous line left at the top left corner, so the order of
  // these calls matters.
  view->StrokeLine(rect.RightTop());
  view->SetHighColor(bottomRight);
  // Starting one pixel below the top and ending one short of the left edge leaves both shared
  // corners in the top left colour.
  view->StrokeLine(BPoint(rect.right, rect.top + 1), rect.RightBottom());
  view->StrokeLine(BPoint(rect.left + 1, rect.bottom));
  view->SetHighColor(saved);
}

void ControlLook::DrawGroove(BView* view, BRect rect, rgb_color base)
{
  DrawBevel(view, rect, base, false);
  DrawBevel(view, rect.InsetByCopy(1, 1), base, true);
}

void ControlLook::AdoptParentColor(BView* view)
{
  const BView* parent = view->Parent();
  if (parent == nullptr || parent->ViewColor() == B_TRANSPARENT_COLOR)
    return;
  view->SetViewColor(parent->ViewColor());
  view->SetLowColor(parent->ViewColor());
}
