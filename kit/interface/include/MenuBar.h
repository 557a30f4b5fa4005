#pragma once

// The row of menu titles along the top of a window. A click on a title
// opens its menu just below it; moving along the bar opens the others;
// choosing an item sends its message (to the window, unless the item has
// a target of its own). The window goes on drawing and pulsing while a
// menu is open.

#include "Menu.h"
#include "Messenger.h"

class BMenuBar : public BMenu {
public:
  // With resizeToFit the bar takes the height its font needs and, once in a
  // window, the window's width.
  BMenuBar(BRect frame, const char* name,
           uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
           menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
  // Closes its menus if they are open.
  ~BMenuBar() override;

  void AttachedToWindow() override;
  void DetachedFromWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void MessageReceived(BMessage* message) override;
  // Opens the menu of title menuIndex for the keys, as F10 does: it stays
  // open until an item is chosen with them, Escape or a click.
  void StartMenuBar(int32 menuIndex);
  // The titles' width and the font's height.
  void GetPreferredSize(float* width, float* height) override;

protected:
  // Lays the titles out again.
  void ItemChanged() override;

private:
  // Starts tracking with the menu of title open, for a press or the keys;
  // false when it could not start.
  bool StartTracking(int32 title, bool forKeys);
  // Passes the message being handled on to the tracking, if it is going on.
  void Forward();
  void FitHeight();

  bool resizeToFit;
  BMessenger tracker; // while a menu is open
  int32 openTitle = -1;
};
