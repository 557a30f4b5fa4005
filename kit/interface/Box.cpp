/*
 * Paints a frame along the view's own bounds, a raised bevel for the plain style and a groove for
 * the fancy one; setting a different style repaints the box, setting the same one does nothing.
 */
#include "Box.h"

#include "ControlLook.h"

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags), border(border)
{
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ViewColor());
}

BBox::~BBox() = default;

void BBox::SetBorder(border_style newBorder)
{
  if (newBorder == border)
    return;
  border = newBorder;
  Invalidate();
}

void BBox::Draw(BRect)
{
  switch (border) {
  case B_PLAIN_BORDER:
    ControlLook::DrawBevel(this, Bounds(), ViewColor(), true);
    return;
  case B_FANCY_BORDER:
    ControlLook::DrawGroove(this, Bounds(), ViewColor());
    return;
  case B_NO_BORDER:
    return;
  }
}
