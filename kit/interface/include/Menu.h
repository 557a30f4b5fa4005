#pragma once

// A list of items the user chooses from, each of which may open a submenu.
// A menu is shown by the menu bar or the popup menu at the top of it: while
// the user tracks it, its items are shown in windows of their own, from a
// copy taken when the tracking starts, so the menu's own thread (its
// window's, or the caller of BPopUpMenu::Go) stays free. Change a menu only
// from that thread.

#include <memory>
#include <vector>

#include "View.h"

class BMenuItem;
class MenuModel;

enum menu_layout : int32 {
  B_ITEMS_IN_ROW,
  B_ITEMS_IN_COLUMN,
  B_ITEMS_IN_MATRIX,
};

class BMenu : public BView {
public:
  explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
  // Deletes the items (and their submenus).
  ~BMenu() override;

  // The menu takes the item; false, leaving it with the caller, for an
  // item that is in a menu already or an index past the end.
  bool AddItem(BMenuItem* item);
  bool AddItem(BMenuItem* item, int32 index);
  // Adds an item that opens submenu, labelled with its name.
  bool AddItem(BMenu* submenu);
  bool AddSeparatorItem();
  // The item leaves the menu and belongs to the caller again; null for a
  // bad index.
  BMenuItem* RemoveItem(int32 index);
  bool RemoveItem(BMenuItem* item);
  // Removes the item that opens submenu and deletes that item, not submenu.
  bool RemoveItem(BMenu* submenu);

  BMenuItem* ItemAt(int32 index) const;
  int32 CountItems() const { return static_cast<int32>(items.size()); }
  int32 IndexOf(const BMenuItem* item) const;
  // The first item with that label, in this menu or below.
  BMenuItem* FindItem(const char* label) const;
  BMenuItem* FindMarked() const;

  // The item that opens this menu, and the menu that holds it; null for a
  // menu at the top.
  BMenuItem* Superitem() const { return superitem; }
  BMenu* Supermenu() const;

  menu_layout Layout() const { return layout; }
  // In radio mode choosing an item marks it and clears the others' marks.
  void SetRadioMode(bool on) { radioMode = on; }
  bool IsRadioMode() const { return radioMode; }
  // The item that opens the menu takes the label of the marked item.
  void SetLabelFromMarked(bool on);
  bool IsLabelFromMarked() const { return labelFromMarked; }

protected:
  // Called once an item or its label, state or shortcut changed. The
  // default redraws the menu.
  virtual void ItemChanged();
  // What the user chose, in the menu's own thread: marks it as the menu's
  // mode asks, in the item's own menu.
  static void Chosen(BMenuItem* item);
  // Whether item is in this menu or below it.
  bool HasItem(const BMenuItem* item) const;

private:
  friend class BMenuItem;
  friend class MenuModel;

  std::vector<BMenuItem*> items; // owned
  BMenuItem* superitem = nullptr;
  menu_layout layout;
  bool radioMode = false;
  bool labelFromMarked = false;
};
