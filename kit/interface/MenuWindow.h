#pragma once

// The popup window that shows one open menu. It takes no input itself:
// every press, release, move and key it gets goes to the tracker, with the
// pointer in screen coordinates.

#include <memory>

#include "Messenger.h"
#include "Window.h"

class MenuModel;
class MenuView;

class MenuWindow : public BWindow {
public:
  // Selects an item: "index" (int32, -1 for none).
  static constexpr uint32 SelectMessage = 'msel';

  // At leftTop on the screen. model belongs to root.
  MenuWindow(BPoint leftTop, std::shared_ptr<const MenuModel> root, const MenuModel* model,
             BMessenger tracker, bool fromMenuBar);
  ~MenuWindow() override;

  void DispatchMessage(BMessage* message, BHandler* handler) override;

private:
  MenuView* view; // a child of the window
  BMessenger tracker;
};
