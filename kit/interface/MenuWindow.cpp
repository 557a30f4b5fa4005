#include "MenuWindow.h"

#include "MenuModel.h"
#include "MenuView.h"

MenuWindow::MenuWindow(BPoint leftTop, std::shared_ptr<const MenuModel> root,
                       const MenuModel* model, BMessenger tracker, bool fromMenuBar)
    : BWindow(model->bounds.OffsetToCopy(leftTop.x, leftTop.y), "menu",
              fromMenuBar ? Popup::FromMenuBar : Popup::InPlace),
      view(new MenuView(std::move(root), model)), tracker(tracker)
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
  case B_KEY_DOWN:
    // The tracker may have ended; then the window is on its way out too.
    (void)tracker.SendMessage(message);
    return;
  case SelectMessage: {
    int32 index = -1;
    if (message->FindInt32("index", &index) == B_OK)
      view->Select(index);
    BWindow::DispatchMessage(message, handler);
    return;
  }
  default:
    BWindow::DispatchMessage(message, handler);
  }
}
