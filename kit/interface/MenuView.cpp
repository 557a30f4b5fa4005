#include "MenuView.h"

#include <cmath>

#include "ControlLook.h"
#include "MenuModel.h"

MenuView::MenuView(std::shared_ptr<const MenuModel> root, const MenuModel* model)
    : BView(model->bounds, "menu", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), root(std::move(root)),
      model(model)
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
  if (selected >= 0 && selected < count)
    Invalidate(model->frames[static_cast<std::size_t>(selected)]);
  selected = index;
  if (selected >= 0 && selected < count)
    Invalidate(model->frames[static_cast<std::size_t>(selected)]);
}

void MenuView::Draw(BRect updateRect)
{
  const rgb_color base = ViewColor();
  const BRect bounds = Bounds();
  // A dark outline, then a raised bevel inside it.
  SetHighColor(ControlLook::Darken(base, 0.55f));
  StrokeRect(bounds);
  ControlLook::DrawBevel(this, bounds.InsetByCopy(1, 1), base, true);
  for (std::size_t i = 0; i < model->frames.size(); ++i)
    if (model->frames[i].Intersects(updateRect))
      DrawEntry(static_cast<int32>(i));
}

void MenuView::DrawEntry(int32 index)
{
  const auto& entry = model->entries[static_cast<std::size_t>(index)];
  const BRect frame = model->frames[static_cast<std::size_t>(index)];
  const rgb_color base = ViewColor();
  if (entry.separator) {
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
  SetLowColor(back);
  const rgb_color text = !entry.enabled ? ControlLook::Darken(base, 0.4f)
                         : highlighted   ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR)
                                         : ui_color(B_MENU_ITEM_TEXT_COLOR);
  SetHighColor(text);

  font_height height;
  GetFontHeight(&height);
  const float baseline = frame.top + MenuModel::ItemPadding + std::ceil(height.ascent) - 1;
  DrawString(entry.label.String(), BPoint(frame.left + MenuModel::LabelInset, baseline));
  if (entry.marked) {
    // A tick in the room left of the label.
    const float x = frame.left + 4, y = baseline - 4;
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
    right -= MenuModel::ArrowWidth;
  }
  if (!entry.shortcut.IsEmpty())
    DrawString(entry.shortcut.String(),
               BPoint(right - std::ceil(StringWidth(entry.shortcut.String())), baseline));
  SetLowColor(base);
}
