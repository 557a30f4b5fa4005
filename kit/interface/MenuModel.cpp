/*
 * Takes a snapshot of a live menu and computes where its entries lie, so that menu tracking can
 * hit-test and step through them without touching the menu. Of copies the items, recursing for a
 * deep copy, and finishes with Arrange, which fills frames with one rectangle per entry in the
 * same order. EntryAt, Selectable and Next depend on that shared index and use -1 for no entry.
 */
#include "MenuModel.h"

#include <algorithm>
#include <cmath>

#include "InterfaceDefs.h"
#include "MenuItem.h"
#include "ServerPort.h"
#include "SeparatorItem.h"

std::unique_ptr<MenuModel> MenuModel::Of(const BMenu& menu, bool deep)
{
  auto model = std::make_unique<MenuModel>();
  model->layout = menu.Layout();
  menu.GetFont(&model->font);
  for (BMenuItem* item : menu.items) {
    Entry entry;
    entry.label = item->Label();
    uint32 modifiers = 0;
    const char key = item->Shortcut(&modifiers);
    entry.shortcut = ShortcutText(key, modifiers);
    entry.separator = dynamic_cast<BSeparatorItem*>(item) != nullptr;
    // A separator counts as disabled, which is what makes Selectable refuse it and Next step over
    // it.
    entry.enabled = item->IsEnabled() && !entry.separator;
    entry.marked = item->IsMarked();
    entry.item = item;
    // In a shallow copy submenu stays null even for an item that has one.
    if (deep && item->Submenu() != nullptr)
      entry.submenu = Of(*item->Submenu(), true);
    if (item->Message() != nullptr)
      entry.message = std::make_unique<BMessage>(*item->Message());
    entry.target = item->Messenger();
    model->entries.push_back(std::move(entry));
  }
  model->Arrange();
  return model;
}

BString MenuModel::ShortcutText(char shortcut, uint32 modifiers)
{
  if (shortcut == 0)
    return BString();
  BString text;
  // The Control key is the command key on this desktop.
  if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0)
    text << "Ctrl+";
  if ((modifiers & B_OPTION_KEY) != 0)
    text << "Alt+";
  if ((modifiers & B_SHIFT_KEY) != 0)
    text << "Shift+";
  // Only the letters a to z are raised; other characters are shown as they are. 'q' with the
  // command key gives "Ctrl+Q".
  const char upper = shortcut >= 'a' && shortcut <= 'z' ? static_cast<char>(shortcut - 'a' + 'A') : shortcut;
  text << upper;
  return text;
}

void MenuModel::Arrange()
{
  font_height height;
  font.GetHeight(&height);
  const float itemHeight = std::ceil(height.ascent + height.descent) + 2 * ItemPadding;
  frames.clear();

  if (layout == B_ITEMS_IN_ROW) {
    float x = 0;
    for (const Entry& entry : entries) {
      const float width = std::ceil(font.StringWidth(entry.label.String())) + 2 * TitleInset;
      // Rectangles include their right and bottom pixels: a title 40 wide at x 0 covers 0 to 39,
      // and the next starts at 40.
      frames.emplace_back(x, 1, x + width - 1, itemHeight);
      x += width;
    }
    // A light line above the titles and a dark one below.
    bounds = BRect(0, 0, std::max(x - 1, 0.0f), itemHeight + 1);
    return;
  }

  float shortcuts = 0;
  bool arrows = false;
  for (const Entry& entry : entries) {
    if (!entry.shortcut.IsEmpty())
      shortcuts = std::max(shortcuts, std::ceil(font.StringWidth(entry.shortcut.String())));
    arrows = arrows || entry.submenu != nullptr;
  }
  // With shortcuts 50 wide and a submenu present this is 16 + 74 + 14 + 14 = 118 pixels. It is
  // summed before the labels are measured because their cut depends on it.
  const float besideLabels = LabelInset + (shortcuts > 0 ? 24 + shortcuts : 0) + (arrows ? ArrowWidth : 0) + 14;
  // A label wider than the screen is cut with an ellipsis, so that the
  // shortcuts and arrows stay in sight (and a huge one costs no more).
  const BRect screen = server_port().ScreenFrame();
  float labels = 0;
  for (Entry& entry : entries) {
    if (screen.IsValid())
      font.TruncateString(&entry.label, screen.Width() + 1 - 2 * Border - besideLabels);
    labels = std::max(labels, std::ceil(font.StringWidth(entry.label.String())));
  }
  const float width = std::max(60.0f, labels + besideLabels);
  float y = Border;
  for (const Entry& entry : entries) {
    const float h = entry.separator ? SeparatorHeight : itemHeight;
    frames.emplace_back(Border, y, Border + width - 1, y + h - 1);
    y += h;
  }
  bounds = BRect(0, 0, width + 2 * Border - 1, y + Border - 1);
}

int32 MenuModel::EntryAt(BPoint point) const
{
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].Contains(point))
      return static_cast<int32>(i);
  return -1;
}

bool MenuModel::Selectable(int32 index) const
{
  return index >= 0 && index < static_cast<int32>(entries.size()) &&
         entries[static_cast<std::size_t>(index)].enabled;
}

int32 MenuModel::Next(int32 from, int32 step) const
{
  const auto count = static_cast<int32>(entries.size());
  if (count == 0)
    return -1;
  int32 at = from;
  for (int32 tried = 0; tried < count; ++tried) {
    // Adding count keeps the remainder from going negative: from 0 with step -1 among 5 entries,
    // (0 - 1 + 5) % 5 is 4. A negative start enters at the first entry, or at the last when
    // stepping back. The starting entry itself is tried last, so a sole selectable entry is found
    // again.
    at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
    if (Selectable(at))
      return at;
  }
  return -1;
}
