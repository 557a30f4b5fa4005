#pragma once

// One entry of a menu: a label that sends its message when the user chooses
// it, or opens a submenu. The message goes to the item's target, or when
// none was set to the window of the menu bar that holds the item.

#include <memory>

#include "Invoker.h"
#include "String.h"

class BMenu;

class BMenuItem : public BInvoker {
public:
  // Takes message. shortcut is a character typed with modifiers (a set of
  // B_COMMAND_KEY, B_SHIFT_KEY...); it is shown beside the label.
  BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
  // An item that opens submenu, labelled with its name; takes both.
  explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
  // Deletes the submenu. An item still in a menu leaves it first.
  ~BMenuItem() override;

  virtual void SetLabel(const char* newLabel);
  const char* Label() const { return label.String(); }
  // A disabled item is drawn greyed and cannot be chosen.
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const;
  // A check mark beside the label; a menu in radio mode marks its choice.
  virtual void SetMarked(bool marked);
  bool IsMarked() const { return marked; }
  virtual void SetShortcut(char shortcut, uint32 modifiers);
  char Shortcut(uint32* modifiers = nullptr) const;

  BMenu* Submenu() const { return submenu.get(); }
  // The menu that holds the item, null while it is in none.
  BMenu* Menu() const { return menu; }

protected:
  // The window of the menu bar (or other menu in a window) at the top of
  // the item's menus.
  BMessenger DefaultTarget() const override;

private:
  friend class BMenu;

  BString label;
  std::unique_ptr<BMenu> submenu;
  BMenu* menu = nullptr;
  char shortcut;
  uint32 modifiers;
  bool enabled = true;
  bool marked = false;
};
