/*
 * Draws a single string in a view, aligned horizontally as set and centred vertically. A change of
 * text or alignment only invalidates the view; Draw measures the string afresh, so no layout has
 * to be kept in step. Null text counts as empty.
 */
#include "StringView.h"

#include <cmath>

#include "ControlLook.h"

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags), text(text != nullptr ? text : "")
{
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ViewColor());
  SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
}

BStringView::~BStringView() = default;

void BStringView::SetText(const char* newText)
{
  const char* value = newText != nullptr ? newText : "";
  if (text == value)
    return;
  text = value;
  Invalidate();
}

void BStringView::SetAlignment(alignment flag)
{
  if (flag == align)
    return;
  align = flag;
  Invalidate();
}

void BStringView::AttachedToWindow()
{
  ControlLook::AdoptParentColor(this);
}

void BStringView::Draw(BRect)
{
  font_height height;
  GetFontHeight(&height);
  const BRect bounds = Bounds();
  const float width = StringWidth(text.String());
  float x = bounds.left;
  if (align == B_ALIGN_RIGHT)
    x = bounds.right + 1 - width;
  else if (align == B_ALIGN_CENTER)
    x = bounds.left + std::floor((bounds.Width() + 1 - width) / 2);
  // Whole pixels keep the glyphs crisp; the row of the pen is the baseline.
  const float textHeight = std::ceil(height.ascent + height.descent);
  // Height() is one less than the number of rows, hence the + 1. With 20 rows, ascent 9.5 and
  // descent 2.5, the text takes 12 rows, starts 4 below the top and has its baseline on row 4 + 10
  // - 1 = 13.
  const float top = bounds.top + std::floor((bounds.Height() + 1 - textHeight) / 2);
  DrawString(text.String(), BPoint(std::round(x), top + std::ceil(height.ascent) - 1));
}

void BStringView::GetPreferredSize(float* width, float* height)
{
  font_height fontHeight;
  GetFontHeight(&fontHeight);
  if (width != nullptr)
    *width = std::ceil(StringWidth(text.String()));
  if (height != nullptr)
    *height = std::ceil(fontHeight.ascent + fontHeight.descent + fontHeight.leading);
}
