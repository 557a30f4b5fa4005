#include "AlertIcon.h"

#include <cmath>
#include <numbers>

namespace {

// A circle of radius r around centre, as a polygon fine enough to look round.
void FillCircle(BView* view, BPoint centre, float r)
{
  constexpr int kSteps = 48;
  BPoint points[kSteps];
  for (int i = 0; i < kSteps; ++i) {
    const double angle = 2 * std::numbers::pi * i / kSteps;
    points[i] = BPoint(centre.x + static_cast<float>(r * std::cos(angle)),
                       centre.y + static_cast<float>(r * std::sin(angle)));
  }
  view->FillPolygon(points, kSteps);
}

// A glyph of the bold font, centred at x on the baseline y.
void DrawMark(BView* view, const char* mark, float size, float x, float y)
{
  BFont font(be_bold_font);
  font.SetSize(size);
  view->SetFont(&font);
  // Over the shape drawn before it, not against the low colour.
  const drawing_mode mode = view->DrawingMode();
  view->SetDrawingMode(B_OP_OVER);
  view->DrawString(mark, BPoint(std::round(x - view->StringWidth(mark) / 2), y));
  view->SetDrawingMode(mode);
}

} // namespace

AlertIcon::AlertIcon(BPoint leftTop, alert_type type)
    : BView(BRect(leftTop.x, leftTop.y, leftTop.x + Size - 1, leftTop.y + Size - 1), "icon",
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      type(type)
{
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

void AlertIcon::Draw(BRect)
{
  SetDrawingMode(B_OP_COPY);
  switch (type) {
  case B_INFO_ALERT:
  case B_IDEA_ALERT:
    DrawInfo();
    return;
  case B_WARNING_ALERT:
    DrawWarning();
    return;
  case B_STOP_ALERT:
    DrawStop();
    return;
  case B_EMPTY_ALERT:
    return;
  }
}

void AlertIcon::DrawInfo()
{
  // A blue disc with a dark rim and a white "i".
  SetHighColor(0, 0, 96);
  FillCircle(this, BPoint(15.5f, 15.5f), 15.5f);
  SetHighColor(48, 96, 216);
  FillCircle(this, BPoint(15.5f, 15.5f), 14.5f);
  SetHighColor(255, 255, 255);
  DrawMark(this, "i", 22, 16, 25);
}

void AlertIcon::DrawWarning()
{
  // A yellow triangle with a black edge and a black "!".
  const BPoint outer[] = {BPoint(16, 0), BPoint(32, 31), BPoint(0, 31)};
  const BPoint inner[] = {BPoint(16, 3), BPoint(29.5f, 29.5f), BPoint(2.5f, 29.5f)};
  SetHighColor(0, 0, 0);
  FillPolygon(outer, 3);
  SetHighColor(255, 216, 0);
  FillPolygon(inner, 3);
  SetHighColor(0, 0, 0);
  DrawMark(this, "!", 20, 16, 28);
}

void AlertIcon::DrawStop()
{
  SetHighColor(96, 0, 0);
  FillCircle(this, BPoint(15.5f, 15.5f), 15.5f);
  SetHighColor(216, 32, 32);
  FillCircle(this, BPoint(15.5f, 15.5f), 14.5f);
  SetHighColor(255, 255, 255);
  FillRect(BRect(7, 13, 24, 18));
}
