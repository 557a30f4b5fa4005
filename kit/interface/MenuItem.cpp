/*
 * Keeps an item's label, shortcut and state, and its links to the menu that holds it and to the
 * submenu it opens. Each setter stores the value first and then tells the holding menu, if there
 * is one, so that the menu finds the new state.
 */
#include "MenuItem.h"

#include "Menu.h"
#include "Window.h"

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr), label(label != nullptr ? label : ""), shortcut(shortcut),
      modifiers(modifiers)
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, nullptr), label(submenu != nullptr ? submenu->Name() : ""),
      submenu(submenu), shortcut(0), modifiers(0)
{
  if (submenu != nullptr)
    submenu->superitem = this;
}

BMenuItem::~BMenuItem()
{
  // The menu has to drop its pointer before the item is gone.
  if (menu != nullptr)
    (void)menu->RemoveItem(this);
}

void BMenuItem::SetLabel(const char* newLabel)
{
  label = newLabel != nullptr ? newLabel : "";
  if (menu != nullptr)
    menu->ItemChanged();
}

void BMenuItem::SetEnabled(bool newEnabled)
{
  enabled = newEnabled;
  if (menu != nullptr)
    menu->ItemChanged();
}

bool BMenuItem::IsEnabled() const
{
  return enabled;
}

void BMenuItem::SetMarked(bool newMarked)
{
  marked = newMarked;
  if (menu != nullptr)
    menu->ItemChanged();
}

void BMenuItem::SetShortcut(char newShortcut, uint32 newModifiers)
{
  shortcut = newShortcut;
  modifiers = newModifiers;
  if (menu != nullptr)
    menu->ItemChanged();
}

char BMenuItem::Shortcut(uint32* modifiersOut) const
{
  if (modifiersOut != nullptr)
    *modifiersOut = modifiers;
  return shortcut;
}

BMessenger BMenuItem::DefaultTarget() const
{
  // Climbs through the supermenus to the outermost menu, whose window is the target. An item
  // outside a menu, or a top menu outside a window, yields an invalid messenger.
  const BMenu* top = menu;
  while (top != nullptr && top->Supermenu() != nullptr)
    top = top->Supermenu();
  if (top == nullptr || top->Window() == nullptr)
    return BMessenger();
  return BMessenger(top->Window());
}
