/*
 * Opens the menu through a MenuTracker. An asynchronous call returns null once the tracker has
 * started; a synchronous one blocks on a shared waiter until the choice arrives, passes the item
 * to Chosen and, if asked, invokes it.
 */
#include "PopUpMenu.h"

#include "MenuItem.h"
#include "MenuModel.h"
#include "MenuTracker.h"

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout)
{
  SetRadioMode(radioMode);
  SetLabelFromMarked(labelFromMarked);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
  MenuTracker::Setup setup;
  setup.root = MenuModel::Of(*this, true);
  setup.where = where;
  setup.sticky = openAnyway;
  // False for a synchronous call, where Go invokes the chosen item itself after the wait; the
  // message must not go out twice.
  setup.deliver = async && deliversMessage;
  std::shared_ptr<MenuTracker::Waiter> waiter;
  if (!async) {
    waiter = std::make_shared<MenuTracker::Waiter>();
    setup.waiter = waiter;
  }
  auto* tracker = new MenuTracker(std::move(setup));
  if (tracker->Run() < 0) {
    delete tracker;
    return nullptr;
  }
  tracker->Start();
  if (async)
    return nullptr;

  BMenuItem* item = waiter->Wait();
  // The menu belongs to this thread, so it cannot have changed meanwhile.
  if (item == nullptr || !HasItem(item))
    return nullptr;
  Chosen(item);
  if (deliversMessage)
    (void)item->Invoke();
  return item;
}
