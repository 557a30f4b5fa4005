/*
 * Draws one open menu from a shared snapshot. Select and ScrollTo only store the new state and
 * invalidate what it affects; Draw then paints the entries in the update area, followed by the
 * scroll arrows and the edge. Entry positions go through Shown, which applies the scroll offset to
 * the model's frames, so that drawing and invalidation agree.
 */
#include "MenuView.h"

#include <algorithm>
#include <cmath>

#include "ControlLook.h"
#include "MenuModel.h"

// model points into the tree owned by root, and holding root keeps it alive for as long as the
// view. The frame arrives in screen coordinates and is moved to 0, 0 for use inside the window.
MenuView::MenuView(std::shared_ptr<const MenuModel> root, const MenuModel* model, BRect frame,
                   bool scrolls)
    : BView(frame.OffsetToCopy(0, 0), "menu", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
      root(std::move(root)), model(model), scrolls(scrolls)
{
  SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
  SetLowColor(ViewColor());
  BFont font(model->font);
  SetFont(&font);
}

MenuView::~MenuView() = default;

void MenuView::Select(int32 index)
{
  if (index == selected)
    return;
  const auto count = static_cast<int32>(model->frames.size());
  // Only the old and the new entry are redrawn. The range test covers -1, which stands for no
  // selection and has no frame.
  if (selected >= 0 && selected < count)
    Invalidate(Shown(selected));
  selected = index;
  if (selected >= 0 && selected < count)
    Invalidate(Shown(selected));
}

void MenuView::ScrollTo(float offset)
{
  if (offset == scroll)
    return;
  scroll = offset;
  // All entries move with the offset, so the whole view is redrawn.
  Invalidate();
}

BRect MenuView::Shown(int32 index) const
{
  const BRect frame = model->frames[static_cast<std::size_t>(index)];
  // At offset 0 an entry whose frame starts at 2 shows at 16, just below the upper arrow; at
  // offset 42 it shows at -26, out of sight.
  return scrolls ? frame.OffsetByCopy(0, MenuModel::ScrollArrowHeight - scroll) : frame;
}

void MenuView::Draw(BRect updateRect)
{
  const rgb_color base = ViewColor();
  const BRect bounds = Bounds();
  for (std::size_t i = 0; i < model->frames.size(); ++i) {
    const BRect shown = Shown(static_cast<int32>(i));
    // An entry partly under an arrow strip is still drawn whole; the strip painted later covers
    // the rest.
    if (shown.Intersects(updateRect) && shown.Intersects(bounds))
      DrawEntry(static_cast<int32>(i));
  }
  // The arrows and the edge last, over the items that scroll under them: a
  // dark outline, then a raised bevel inside it.
  if (scrolls)
    DrawArrows();
  SetHighColor(ControlLook::Darken(base, 0.55f));
  StrokeRect(bounds);
  ControlLook::DrawBevel(this, bounds.InsetByCopy(1, 1), base, true);
}

void MenuView::DrawArrows()
{
  const rgb_color base = ViewColor();
  const BRect bounds = Bounds();
  const float border = MenuModel::Border;
  const float height = MenuModel::ScrollArrowHeight;
  // With a bottom edge of 599 the strips cover rows 2 to 15 and 584 to 597, the same rows in which
  // the tracker reports an arrow.
  const BRect up(border, border, bounds.right - border, border + height - 1);
  const BRect down(border, bounds.bottom - border - height + 1, bounds.right - border,
                   bounds.bottom - border);
  // Has to match the tracker's MaxScroll, or the lower arrow would dim at the wrong offset.
  const float maxScroll = model->bounds.Height() - bounds.Height() + 2 * height;
  const float mid = std::floor((bounds.left + std::min(bounds.right, model->bounds.right)) / 2);
  for (const BRect& strip : {up, down}) {
    SetHighColor(base);
    FillRect(strip);
    const bool isUp = strip == up;
    // Dimmed at the end it cannot scroll past.
    const bool active = isUp ? scroll > 0 : scroll < maxScroll;
    SetHighColor(active ? ui_color(B_MENU_ITEM_TEXT_COLOR) : ControlLook::Darken(base, 0.4f));
    // For the upper strip, rows 2 to 15, the middle is 8, the tip 5 and the foot 10; the lower
    // arrow is mirrored.
    const float y = std::floor((strip.top + strip.bottom) / 2);
    const float tip = isUp ? y - 3 : y + 3;
    const float foot = isUp ? y + 2 : y - 2;
    const BPoint arrow[] = {BPoint(mid - 5, foot), BPoint(mid, tip), BPoint(mid + 5, foot)};
    FillPolygon(arrow, 3);
  }
}

void MenuView::DrawEntry(int32 index)
{
  const auto& entry = model->entries[static_cast<std::size_t>(index)];
  const BRect frame = Shown(index);
  const rgb_color base = ViewColor();
  if (entry.separator) {
    // A separator from 2 to 9 gets its dark line at 5 and the light one at 6, which makes it look
    // engraved.
    const float y = std::floor((frame.top + frame.bottom) / 2);
    SetHighColor(ControlLook::Dark(base));
    StrokeLine(BPoint(frame.left + 2, y), BPoint(frame.right - 2, y));
    SetHighColor(ControlLook::Light(base));
    StrokeLine(BPoint(frame.left + 2, y + 1), BPoint(frame.right - 2, y + 1));
    return;
  }

  const bool highlighted = index == selected && entry.enabled;
  const rgb_color back = highlighted ? ui_color(B_MENU_SELECTION_BACKGROUND_COLOR) : base;
  SetHighColor(back);
  FillRect(frame);
  // Text is smoothed against the low color, so it has to match the fill behind the label.
  SetLowColor(back);
  const rgb_color text = !entry.enabled ? ControlLook::Darken(base, 0.4f)
                         : highlighted   ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR)
                                         : ui_color(B_MENU_ITEM_TEXT_COLOR);
  SetHighColor(text);

  font_height height;
  GetFontHeight(&height);
  // For an entry at 23 with an ascent of 11.2 the baseline is 23 + 3 + 12 - 1 = 37.
  const float baseline = frame.top + MenuModel::ItemPadding + std::ceil(height.ascent) - 1;
  DrawString(entry.label.String(), BPoint(frame.left + MenuModel::LabelInset, baseline));
  if (entry.marked) {
    // A tick in the room left of the label.
    const float x = frame.left + 4, y = baseline - 4;
    // The two strokes span 4 to 11 pixels from the left edge, inside the 16 that LabelInset keeps
    // free.
    StrokeLine(BPoint(x, y), BPoint(x + 2, y + 2));
    StrokeLine(BPoint(x + 3, y + 1), BPoint(x + 7, y - 5));
  }
  float right = frame.right - 6;
  if (entry.submenu != nullptr) {
    // A small arrow pointing to where the submenu opens.
    const float mid = std::floor((frame.top + frame.bottom) / 2);
    const BPoint arrow[] = {BPoint(right - 4, mid - 4), BPoint(right + 1, mid + 1),
                            BPoint(right - 4, mid + 5)};
    FillPolygon(arrow, 3);
    // Shortcuts end left of the arrow. Entries without a submenu do not give up this room, so
    // their shortcuts end further right.
    right -= MenuModel::ArrowWidth;
  }
  if (!entry.shortcut.IsEmpty())
    DrawString(entry.shortcut.String(),
               BPoint(right - std::ceil(StringWidth(entry.shortcut.String())), baseline));
  // Puts back the menu's background as the low color after a highlighted entry.
  SetLowColor(base);
}
