#pragma once

// A menu that pops up where it is asked to, outside any menu bar.

#include "Menu.h"

class BPopUpMenu : public BMenu {
public:
  // In radio mode the item chosen is marked; with labelFromMarked the item
  // that opens the menu takes its label.
  explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
                      menu_layout layout = B_ITEMS_IN_COLUMN);
  ~BPopUpMenu() override;

  // Opens the menu with its top left at where (screen coordinates). With
  // openAnyway it stays open until a click, otherwise until the button
  // that is held is released. Synchronous: returns the item chosen or null
  // once the menu closes, blocking only the calling thread; with
  // deliversMessage the item also sends its message. Asynchronous: returns
  // null at once; the menu is copied, so the caller may delete it, and a
  // choice sends the item's message (to a target set on it) when
  // deliversMessage is given, without marking it.
  BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
                bool async = false);
};
