#pragma once

// The popup window that shows one open menu. It takes no input itself:
// every press, release, move, wheel turn and key it gets goes to the
// tracker, with the pointer in screen coordinates. Told that the program
// lost the focus or the pointer, it has the tracker close the menus.

#include <memory>

#include "Messenger.h"
#include "Window.h"

class MenuModel;
class MenuView;

class MenuWindow : public BWindow {
public:
  // Selects an item: "index" (int32, -1 for none).
  static constexpr uint32 SelectMessage = 'msel';
  // Scrolls a menu that scrolls: "offset" (float), pixels below the first
  // item.
  static constexpr uint32 ScrollMessage = 'mscl';

  // At frame on the screen, which shows all of the menu, or less when it
  // scrolls. model belongs to root. fromMenuBar: the menu drops down from
  // a menu bar.
  MenuWindow(BRect frame, std::shared_ptr<const MenuModel> root, const MenuModel* model,
             BMessenger tracker, bool scrolls, bool fromMenuBar);
  ~MenuWindow() override;

  void DispatchMessage(BMessage* message, BHandler* handler) override;
  void WindowActivated(bool active) override;

private:
  MenuView* view; // a child of the window
  BMessenger tracker;
};
