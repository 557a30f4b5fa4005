/*
 * Keeps a menu's items in order, along with the links that join menus into a tree: an item points
 * to the menu holding it, and a submenu points through superitem to the item that owns it. Adding
 * and removing must change both ends of a link together, because the destructor deletes whatever
 * items are still listed. Chosen applies the radio rule and can carry the marked item's label up
 * to the superitem.
 */
#include "Menu.h"

#include <algorithm>
#include <cstring>

#include "MenuItem.h"
#include "SeparatorItem.h"

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), layout(layout)
{
  SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

BMenu::~BMenu()
{
  for (BMenuItem* item : items) {
    // The link is cut first, so the item's destructor finds no way back to a menu that is being
    // taken down.
    item->menu = nullptr;
    delete item;
  }
  if (superitem != nullptr)
    superitem->submenu.release(); // being deleted by it, or by whoever took it
}

bool BMenu::AddItem(BMenuItem* item)
{
  return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
  // An item that already has a menu is refused, so two menus never both delete it. An index equal
  // to the count appends.
  if (item == nullptr || item->menu != nullptr || index < 0 || index > CountItems())
    return false;
  items.insert(items.begin() + index, item);
  item->menu = this;
  ItemChanged();
  return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
  if (submenu == nullptr || submenu->superitem != nullptr)
    return false;
  auto* item = new BMenuItem(submenu);
  if (AddItem(item))
    return true;
  // The submenu is taken back from the new item before that is deleted, so on failure the caller
  // still owns it.
  item->submenu.release();
  submenu->superitem = nullptr;
  delete item;
  return false;
}

bool BMenu::AddSeparatorItem()
{
  return AddItem(new BSeparatorItem);
}

// The item is handed to the caller, who now owns it; an index out of range gives null.
BMenuItem* BMenu::RemoveItem(int32 index)
{
  BMenuItem* item = ItemAt(index);
  if (item == nullptr)
    return nullptr;
  items.erase(items.begin() + index);
  item->menu = nullptr;
  ItemChanged();
  return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
  const int32 index = IndexOf(item);
  return index >= 0 && RemoveItem(index) != nullptr;
}

bool BMenu::RemoveItem(BMenu* submenu)
{
  if (submenu == nullptr || submenu->superitem == nullptr || submenu->superitem->menu != this)
    return false;
  BMenuItem* item = submenu->superitem;
  (void)RemoveItem(item);
  // Releasing before the delete keeps the submenu alive. Only the item around it goes, and the
  // submenu passes to the caller.
  item->submenu.release();
  submenu->superitem = nullptr;
  delete item;
  return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
  if (index < 0 || index >= CountItems())
    return nullptr;
  return items[static_cast<std::size_t>(index)];
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
  auto at = std::find(items.begin(), items.end(), item);
  return at == items.end() ? -1 : static_cast<int32>(at - items.begin());
}

// Searches depth first, so a match inside an earlier submenu is found before a later item of this
// menu.
BMenuItem* BMenu::FindItem(const char* label) const
{
  if (label == nullptr)
    return nullptr;
  for (BMenuItem* item : items) {
    if (std::strcmp(item->Label(), label) == 0)
      return item;
    if (item->Submenu() != nullptr)
      if (BMenuItem* found = item->Submenu()->FindItem(label))
        return found;
  }
  return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
  auto at = std::find_if(items.begin(), items.end(), [](const BMenuItem* i) { return i->IsMarked(); });
  return at == items.end() ? nullptr : *at;
}

BMenu* BMenu::Supermenu() const
{
  return superitem != nullptr ? superitem->Menu() : nullptr;
}

void BMenu::SetLabelFromMarked(bool on)
{
  labelFromMarked = on;
  // The label follows the mark from now on.
  if (on && superitem != nullptr)
    if (const BMenuItem* marked = FindMarked())
      superitem->SetLabel(marked->Label());
}

void BMenu::ItemChanged()
{
  Invalidate();
}

void BMenu::Chosen(BMenuItem* item)
{
  // The item may sit in a submenu, so the rules followed are those of the menu that holds it, not
  // of this one.
  BMenu* menu = item->Menu();
  if (menu == nullptr || !menu->radioMode)
    return;
  // The other marks are cleared before the new one is set.
  for (BMenuItem* other : menu->items)
    if (other != item && other->IsMarked())
      other->SetMarked(false);
  item->SetMarked(true);
  if (menu->labelFromMarked && menu->superitem != nullptr)
    menu->superitem->SetLabel(item->Label());
}

bool BMenu::HasItem(const BMenuItem* item) const
{
  return std::any_of(items.begin(), items.end(), [item](const BMenuItem* mine) {
    // Follows submenus to any depth, unlike IndexOf, which looks at this menu's own items.
    return mine == item || (mine->Submenu() != nullptr && mine->Submenu()->HasItem(item));
  });
}
