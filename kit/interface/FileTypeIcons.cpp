#include "FileTypeIcons.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "Bitmap.h"
#include "MimeType.h"
#include "View.h"

namespace {

constexpr rgb_color paper = {255, 255, 255, 255};
constexpr rgb_color edge = {80, 80, 80, 255};
constexpr rgb_color lines = {150, 150, 160, 255};
constexpr rgb_color ribbon = {204, 32, 32, 255};
constexpr rgb_color skin = {240, 196, 150, 255};
constexpr rgb_color shirt = {40, 90, 170, 255};

// Shapes are drawn on a grid of 16 units, scaled to the icon's side.
class IconPen {
public:
  IconPen(BView& view, float side) : view(view), unit(side / 16) {}

  void Rect(float left, float top, float right, float bottom, rgb_color color)
  {
    view.SetHighColor(color);
    view.FillRect(BRect(left * unit, top * unit, right * unit - 1, bottom * unit - 1));
  }
  void Polygon(std::vector<BPoint> points, rgb_color color)
  {
    for (BPoint& point : points)
      point = BPoint(point.x * unit, point.y * unit);
    view.SetHighColor(color);
    view.FillPolygon(points.data(), static_cast<int32>(points.size()));
  }
  // The part of the circle from angle from to angle to (radians, 0 to the
  // right, clockwise on the screen).
  void Arc(BPoint centre, float radius, float from, float to, rgb_color color)
  {
    std::vector<BPoint> points;
    constexpr int steps = 24;
    for (int i = 0; i <= steps; ++i) {
      const float angle = from + (to - from) * static_cast<float>(i) / steps;
      points.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    Polygon(std::move(points), color);
  }

private:
  BView& view;
  float unit;
};

// A page with lines of text and a red ribbon at its top.
void DrawBookmark(IconPen& pen)
{
  pen.Rect(2, 1, 14, 16, edge);
  pen.Rect(3, 2, 13, 15, paper);
  for (float row = 8; row < 14; row += 2)
    pen.Rect(4, row, 12, row + 1, lines);
  pen.Polygon({{8, 1}, {12, 1}, {12, 8}, {10, 6}, {8, 8}}, ribbon);
}

// A head above a pair of shoulders.
void DrawPerson(IconPen& pen)
{
  constexpr float pi = std::numbers::pi_v<float>;
  pen.Arc({8, 16}, 7, pi, 2 * pi, shirt);
  pen.Arc({8, 5.5f}, 4, 0, 2 * pi, skin);
}

} // namespace

status_t DrawFileTypeIcon(const char* type, BBitmap* icon)
{
  void (*draw)(IconPen&) = nullptr;
  if (std::strcmp(type, kBookmarkType) == 0)
    draw = DrawBookmark;
  else if (std::strcmp(type, kPersonType) == 0)
    draw = DrawPerson;
  if (draw == nullptr)
    return B_ENTRY_NOT_FOUND;
  const BRect bounds = icon->Bounds();
  BBitmap canvas(bounds, B_RGBA32, true);
  if (!canvas.IsValid())
    return B_NO_MEMORY;
  auto* view = new BView(bounds, "icon", B_FOLLOW_NONE, 0);
  canvas.Lock();
  canvas.AddChild(view);
  IconPen pen(*view, bounds.Width() + 1);
  draw(pen);
  canvas.Unlock();
  icon->SetBits(canvas.Bits(), canvas.BitsLength(), 0, B_RGBA32);
  return B_OK;
}

status_t BMimeType::GetIcon(BBitmap* icon, icon_size which) const
{
  if (icon == nullptr || !icon->IsValid() || (which != B_MINI_ICON && which != B_LARGE_ICON))
    return B_BAD_VALUE;
  const BRect bounds = icon->Bounds();
  if (bounds.IntegerWidth() + 1 != which || bounds.IntegerHeight() + 1 != which)
    return B_BAD_VALUE;
  if (status != B_OK)
    return status;
  return DrawFileTypeIcon(type.c_str(), icon);
}
