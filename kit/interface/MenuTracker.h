#pragma once

// Tracks the user through open menus: a looper of its own that opens each
// menu in a popup window, follows the pointer and the keys that those
// windows and the menu bar pass on (in screen coordinates), and ends with
// a choice or none.
//
// Menu windows stay on the screen. A menu taller than the screen reaches
// from where it opens (or from the screen's top, when that leaves less than
// half the screen) to the screen's bottom, shows as much as fits between two
// scroll arrows and scrolls while the pointer rests
// on an arrow, with the mouse wheel, and as the arrow keys select items out
// of sight; one wider than the screen is cut at its width. A submenu with
// no room on the right of its menu opens on the left. It works from a copy of the menus only, so the thread
// that owns them (the menu bar's window) goes on drawing and pulsing, and
// the caller of a synchronous BPopUpMenu::Go may wait on it.
//
// The tracker quits itself when the tracking ends, having closed its
// windows and told whoever asked.

#include <memory>
#include <vector>

#include "Looper.h"
#include "Messenger.h"
#include "Rect.h"
#include "Rendezvous.h"

class BMenuItem;
class MenuModel;

class MenuTracker : public BLooper {
public:
  // To the tracker: open the bar's title "index" (int32) as a press on it
  // at "screen_where" does, or for the keys when "keys" (bool) is true; or
  // close without a choice.
  static constexpr uint32 OpenTitleMessage = 'mopn';
  static constexpr uint32 CloseMessage = 'mcls';
  // To the owner: the title shown open, "index" (int32, -1 for none); the
  // end, with "item" (pointer) when one was chosen.
  static constexpr uint32 TitleMessage = 'mttl';
  static constexpr uint32 ChosenMessage = 'mchs';

  // What a synchronous Go waits on: the item chosen, or null.
  using Waiter = Rendezvous<BMenuItem*>;

  struct Setup {
    // A bar's row (its titles, each with its menu), or one menu to pop up.
    std::shared_ptr<MenuModel> root;
    // The bar on the screen; invalid for a popup menu.
    BRect barFrame;
    // The bar, told of the open title and of the end.
    BMessenger owner;
    // Told of the end, for a synchronous Go.
    std::shared_ptr<Waiter> waiter;
    // For a popup nobody waits on: send the chosen item's message.
    bool deliver = false;
    // For a popup: where its top left goes; open until a click, rather
    // than until the button that opened it is released.
    BPoint where;
    bool sticky = false;
  };

  explicit MenuTracker(Setup setup);
  ~MenuTracker() override;

  // For a popup: opens it, in the tracker's thread. Call once, after Run.
  void Start();

  void MessageReceived(BMessage* message) override;

protected:
  bigtime_t NextDeadline() override;
  void DeadlineReached() override;

private:
  struct Level {
    const MenuModel* model;
    BMessenger window; // a MenuWindow, in its own thread
    BRect frame;     // on the screen: what shows of the menu
    int32 selected = -1;
    bool scrolls = false;
    float scroll = 0; // pixels of the menu scrolled out at the top
  };

  void OnMoved(BPoint where);
  void OnWheel(BPoint where, bool located, float delta);
  void OnDown(BPoint where);
  void OnUp(BPoint where);
  void OnKey(const char* bytes);

  // The deepest open level under where, -1 for none.
  int32 LevelAt(BPoint where) const;
  // The entry of the level under where (on the screen), -1 for none; arrow
  // is -1 on the up arrow of a menu that scrolls, 1 on its down arrow and
  // 0 elsewhere.
  int32 EntryAt(const Level& level, BPoint where, int32* arrow = nullptr) const;
  // Scrolls the level's menu to offset, within its ends; the submenus open
  // from it close.
  void ScrollTo(int32 level, float offset);
  // Scrolls the level's menu so that the entry shows.
  void ShowEntry(int32 level, int32 index);
  static float MaxScroll(const Level& level);
  static float ItemStep(const Level& level);
  // The bar's title under where, -1 for none.
  int32 TitleAt(BPoint where) const;
  void OpenTitle(int32 index);
  void Open(const MenuModel* model, BPoint leftTop);
  // Opens the submenu of the level's selected entry beside it.
  void OpenSubmenu(int32 level);
  void CloseAbove(int32 level);
  // Selects the entry of the level's menu (-1 for none); a submenu waiting
  // for the pointer to rest stays closed.
  void Select(int32 level, int32 index);
  void End(int32 level, int32 index);

  Setup setup;
  std::vector<Level> levels;
  int32 openTitle = -1;
  bool sticky;
  bigtime_t submenuDeadline; // the pointer rests on an item with a submenu
  // The pointer rests on a scroll arrow of scrollLevel, which scrolls one
  // step in scrollDirection at the deadline.
  bigtime_t scrollDeadline;
  int32 scrollLevel = -1;
  int32 scrollDirection = 0;
  bool ended = false;
};
