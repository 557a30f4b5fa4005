#pragma once

// A copy of a menu's items and where they lie, taken in the thread that owns
// the menu. Menu tracking and the menu windows run in threads of their own
// and use only the copy, never the menu.

#include <memory>
#include <vector>

#include "Font.h"
#include "Menu.h"
#include "Message.h"
#include "Messenger.h"
#include "Rect.h"
#include "String.h"

class BMenuItem;

class MenuModel {
public:
  struct Entry {
    BString label;
    BString shortcut; // as shown, "Ctrl+Q"; empty for none
    bool enabled = true;
    bool separator = false;
    bool marked = false;
    // Identifies the item to its menu's thread; never followed elsewhere.
    BMenuItem* item = nullptr;
    std::unique_ptr<MenuModel> submenu; // in a deep copy
    // What choosing the item sends, for a menu nobody waits on.
    std::unique_ptr<BMessage> message;
    BMessenger target;
  };

  // Copies menu's items, and with deep their submenus too. Lays them out.
  static std::unique_ptr<MenuModel> Of(const BMenu& menu, bool deep);

  // Where each entry lies from the menu's top left, laid out in a row or
  // a column in the menu font; bounds holds them all with the edges. A
  // column's labels are cut with an ellipsis to fit the screen's width.
  void Arrange();
  // The entry at point (the menu's coordinates), -1 for none.
  int32 EntryAt(BPoint point) const;
  // Enabled and not a separator.
  bool Selectable(int32 index) const;
  // The next selectable entry after from (before it when step is -1),
  // wrapping around; -1 for none.
  int32 Next(int32 from, int32 step) const;

  // The text of a shortcut as shown beside a label.
  static BString ShortcutText(char shortcut, uint32 modifiers);
  // Sizes, in pixels, that the menus and the menu bar draw with.
  static constexpr float ItemPadding = 3;  // above and below a label
  static constexpr float LabelInset = 16;  // left of a column's labels: room for a mark
  static constexpr float TitleInset = 8;   // left and right of a bar's titles
  static constexpr float SeparatorHeight = 8;
  static constexpr float ArrowWidth = 14;
  static constexpr float Border = 2;       // around a column menu
  // The strips with the arrows at both ends of a menu taller than the
  // screen, which scroll it.
  static constexpr float ScrollArrowHeight = 14;

  std::vector<Entry> entries;
  menu_layout layout = B_ITEMS_IN_COLUMN;
  BFont font;
  std::vector<BRect> frames;
  BRect bounds;
};
