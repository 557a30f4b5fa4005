/*
 * Connects one popup window to the tracker: input goes out to the tracker unhandled, and selection
 * and scroll messages come back to change the view. The window decides nothing about menus itself.
 */
#include "MenuWindow.h"

#include "MenuModel.h"
#include "MenuTracker.h"
#include "MenuView.h"

MenuWindow::MenuWindow(BRect frame, std::shared_ptr<const MenuModel> root,
                       const MenuModel* model, BMessenger tracker, bool scrolls, bool fromMenuBar)
    : BWindow(frame, "menu", fromMenuBar ? Popup::FromMenuBar : Popup::InPlace),
      view(new MenuView(std::move(root), model, frame, scrolls)), tracker(tracker)
{
  AddChild(view);
}

MenuWindow::~MenuWindow() = default;

void MenuWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
  switch (message->what) {
  case B_MOUSE_DOWN:
  case B_MOUSE_UP:
  case B_MOUSE_MOVED:
  case B_MOUSE_WHEEL_CHANGED:
  case B_KEY_DOWN:
    // The tracker may have ended; then the window is on its way out too.
    (void)tracker.SendMessage(message);
    // Returning without the base class keeps the window and its view from acting on the input as
    // well.
    return;
  case SelectMessage: {
    int32 index = -1;
    if (message->FindInt32("index", &index) == B_OK)
      view->Select(index);
    BWindow::DispatchMessage(message, handler);
    return;
  }
  case ScrollMessage: {
    float offset = 0;
    if (message->FindFloat("offset", &offset) == B_OK)
      view->ScrollTo(offset);
    BWindow::DispatchMessage(message, handler);
    return;
  }
  default:
    BWindow::DispatchMessage(message, handler);
  }
}

void MenuWindow::WindowActivated(bool active)
{
  // Closing ends the tracking without a choice. A tracker that has already ended ignores the
  // message, so deactivation during its own closing does no harm.
  if (!active)
    (void)tracker.SendMessage(MenuTracker::CloseMessage);
}
