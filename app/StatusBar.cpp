/*
 * Places a one-line text box along the bottom of a window and paints over part of the border that
 * its base class draws. Reading and setting the text go straight to the child view.
 */
#include "StatusBar.h"

#include <Font.h>
#include <StringView.h>

StatusBar::StatusBar(BRect frame, const char* name, const char* text, uint32 resizingMode,
                     uint32 flags)
  : BBox(frame, name, resizingMode, flags, B_FANCY_BORDER)
{
  font_height height;
  be_plain_font->GetHeight(&height);
  const float barHeight = height.ascent + height.descent + 4;
  // The width counts from x = -1, so a frame from 0 to 700 gives a bar from -1 to 701.
  ResizeTo(frame.right + 2, barHeight);
  MoveTo(frame.left - 1, frame.bottom - barHeight + 1);

  stringView = new BStringView(Bounds().InsetByCopy(2, 2), "stringView", text,
                               B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
  AddChild(stringView);
}

StatusBar::~StatusBar() = default;

const char* StatusBar::Text() const
{
  return stringView->Text();
}

void StatusBar::SetText(const char* text)
{
  stringView->SetText(text);
}

void StatusBar::Draw(BRect updateRect)
{
  BBox::Draw(updateRect);
  const BRect r = Bounds();
  // Put back at the end, so the strips leave the drawing colour unchanged.
  const rgb_color high = HighColor();
  SetHighColor(ViewColor());
  FillRect(BRect(r.left + 1, r.top + 2, r.left + 1, r.bottom - 1));
  FillRect(BRect(r.right - 1, r.top + 2, r.right - 1, r.bottom - 1));
  FillRect(BRect(r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1));
  SetHighColor(high);
}
