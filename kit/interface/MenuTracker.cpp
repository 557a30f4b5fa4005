/*
 * Turns pointer, wheel and key messages into menus that open, scroll and close, and reports the
 * outcome when tracking ends. The open menus form a stack, levels: the first is the popup or a
 * title's menu, and each later one is the submenu of an entry in the level before it. The input
 * handlers change the stack through OpenTitle, OpenSubmenu, Select and CloseAbove, while two
 * deadlines drive the delayed opening of submenus and repeated scrolling. End sets ended, after
 * which messages and deadlines have no effect.
 */
#include "MenuTracker.h"

#include <algorithm>
#include <cmath>

#include "AppDefs.h"
#include "InterfaceDefs.h"
#include "MenuModel.h"
#include "MenuWindow.h"
#include "ServerPort.h"
#include "SystemInfo.h"

namespace {

constexpr uint32 kStartMessage = 'mgo_';
// How long the pointer rests on an item before its submenu opens.
constexpr bigtime_t kSubmenuDelay = 150000;
// How often a menu scrolls by an item while the pointer rests on one of its
// scroll arrows.
constexpr bigtime_t kScrollRepeat = 40000;
// Items scrolled by a notch of the wheel.
constexpr float kItemsPerNotch = 3;

} // namespace

// The parameter hides the member of the same name and has been moved from by the time sticky is
// set, hence this->setup. That relies on setup being declared before sticky.
MenuTracker::MenuTracker(Setup setup)
    : BLooper("menu tracker"), setup(std::move(setup)), sticky(this->setup.sticky),
      submenuDeadline(B_INFINITE_TIMEOUT), scrollDeadline(B_INFINITE_TIMEOUT)
{
}

MenuTracker::~MenuTracker() = default;

// Posts a message rather than calling Open, so that levels is touched only in the looper's thread.
void MenuTracker::Start()
{
  (void)PostMessage(kStartMessage);
}

void MenuTracker::MessageReceived(BMessage* message)
{
  if (ended)
    return;
  BPoint where;
  // A wheel message may lack a position; OnWheel then falls back to the deepest menu. Moves,
  // presses and releases without one are dropped.
  const bool located = message->FindPoint("screen_where", &where) == B_OK;
  switch (message->what) {
  case kStartMessage:
    Open(setup.root.get(), setup.where);
    return;
  case OpenTitleMessage: {
    int32 index = -1;
    if (message->FindInt32("index", &index) == B_OK) {
      // Opened by a press, the menus go with its release; by the keys, they
      // stay.
      bool keys = false;
      sticky = message->FindBool("keys", &keys) == B_OK && keys;
      OpenTitle(index);
    }
    return;
  }
  case CloseMessage:
    End(-1, -1);
    return;
  case B_MOUSE_MOVED: {
    bool exited = false;
    // The mere presence of "window_exited" makes the move be ignored, whatever its value.
    if (located && message->FindBool("window_exited", &exited) != B_OK)
      OnMoved(where);
    return;
  }
  case B_MOUSE_DOWN:
    if (located)
      OnDown(where);
    return;
  case B_MOUSE_UP:
    if (located)
      OnUp(where);
    return;
  case B_MOUSE_WHEEL_CHANGED: {
    float delta = 0;
    if (message->FindFloat("wheel_delta_y", &delta) == B_OK)
      OnWheel(where, located, delta);
    return;
  }
  case B_KEY_DOWN: {
    const char* bytes = nullptr;
    if (message->FindString("bytes", &bytes) == B_OK)
      OnKey(bytes);
    return;
  }
  default:
    BLooper::MessageReceived(message);
  }
}

// An unset deadline is B_INFINITE_TIMEOUT, so the smaller of the two is the next one due, or
// infinite when neither is set.
bigtime_t MenuTracker::NextDeadline()
{
  return std::min(submenuDeadline, scrollDeadline);
}

void MenuTracker::DeadlineReached()
{
  const bigtime_t now = system_time();
  if (scrollDeadline <= now) {
    scrollDeadline = B_INFINITE_TIMEOUT;
    if (!ended && scrollLevel >= 0 && scrollLevel < static_cast<int32>(levels.size())) {
      // The reference outlives ScrollTo, which removes only the levels above this one.
      const Level& open = levels[static_cast<std::size_t>(scrollLevel)];
      ScrollTo(scrollLevel, open.scroll + static_cast<float>(scrollDirection) * ItemStep(open));
      scrollDeadline = now + kScrollRepeat;
    }
  }
  if (submenuDeadline <= now) {
    submenuDeadline = B_INFINITE_TIMEOUT;
    // The deepest level is the one the pointer rests in: OnMoved closes everything above it before
    // setting this deadline.
    if (!ended && !levels.empty())
      OpenSubmenu(static_cast<int32>(levels.size()) - 1);
  }
}

int32 MenuTracker::EntryAt(const Level& level, BPoint where, int32* arrow) const
{
  BPoint local = where - level.frame.LeftTop();
  if (arrow != nullptr)
    *arrow = 0;
  if (!level.scrolls)
    return level.model->EntryAt(local);
  const float strip = MenuModel::Border + MenuModel::ScrollArrowHeight;
  // With a border of 2 and arrows of 14, the top 16 pixels of the window count as the up arrow and
  // a like strip at the bottom as the down arrow.
  if (local.y < strip || local.y > level.frame.Height() - strip) {
    if (arrow != nullptr)
      *arrow = local.y < strip ? -1 : 1;
    return -1;
  }
  // From window to menu coordinates: with 100 pixels scrolled out, y 20 in the window is 20 + 100
  // - 14 = 106 in the menu. OpenSubmenu applies the reverse shift.
  local.y += level.scroll - MenuModel::ScrollArrowHeight;
  return level.model->EntryAt(local);
}

float MenuTracker::MaxScroll(const Level& level)
{
  if (!level.scrolls)
    return 0;
  // Rectangle heights are one less than the pixels covered, which cancels out here. A menu of 1000
  // pixels in a window of 600 has 572 between the arrows, so it scrolls by at most 999 - 599 + 28
  // = 428.
  return std::max(0.0f, level.model->bounds.Height() - level.frame.Height() +
                            2 * MenuModel::ScrollArrowHeight);
}

float MenuTracker::ItemStep(const Level& level)
{
  const std::vector<BRect>& frames = level.model->frames;
  // The first entry's height serves as the step for the whole menu, whatever the heights of the
  // others.
  return frames.empty() ? MenuModel::ScrollArrowHeight : frames.front().Height() + 1;
}

void MenuTracker::ScrollTo(int32 level, float offset)
{
  Level& open = levels[static_cast<std::size_t>(level)];
  offset = std::clamp(std::round(offset), 0.0f, MaxScroll(open));
  // At either end nothing moves, so open submenus stay and the window gets no message.
  if (offset == open.scroll)
    return;
  // A submenu would no longer sit beside its item.
  CloseAbove(level);
  open.scroll = offset;
  BMessage scroll(MenuWindow::ScrollMessage);
  (void)scroll.AddFloat("offset", offset);
  (void)open.window.SendMessage(&scroll);
}

void MenuTracker::ShowEntry(int32 level, int32 index)
{
  const Level& open = levels[static_cast<std::size_t>(level)];
  if (!open.scrolls || index < 0)
    return;
  const BRect item = open.model->frames[static_cast<std::size_t>(index)];
  // The pixels between the arrows: a window 600 tall shows 599 + 1 - 28 = 572 of the menu.
  const float shown = open.frame.Height() + 1 - 2 * MenuModel::ScrollArrowHeight;
  // The menu's own edge comes with its first and last items.
  const float top = item.top - MenuModel::Border <= 0 ? 0 : item.top;
  const float bottom =
    item.bottom + MenuModel::Border >= open.model->bounds.bottom ? open.model->bounds.bottom : item.bottom;
  // Scrolls no further than needed. With 572 pixels shown from offset 0, an item ending at 700
  // leads to offset 700 - 572 + 1 = 129, which puts its last row just above the down arrow.
  if (top < open.scroll)
    ScrollTo(level, top);
  else if (bottom > open.scroll + shown - 1)
    ScrollTo(level, bottom - shown + 1);
}

void MenuTracker::OnWheel(BPoint where, bool located, float delta)
{
  if (levels.empty())
    return;
  int32 level = located ? LevelAt(where) : -1;
  if (level < 0)
    level = static_cast<int32>(levels.size()) - 1;
  const Level& open = levels[static_cast<std::size_t>(level)];
  // One notch over items 20 pixels tall moves 3 * 20 = 60 pixels; a positive delta goes towards
  // the end of the menu.
  if (open.scrolls)
    ScrollTo(level, open.scroll + delta * kItemsPerNotch * ItemStep(open));
}

int32 MenuTracker::LevelAt(BPoint where) const
{
  // Deepest first, because a submenu overlaps the edge of the menu it opened from and must win
  // there.
  for (auto i = static_cast<int32>(levels.size()) - 1; i >= 0; --i)
    if (levels[static_cast<std::size_t>(i)].frame.Contains(where))
      return i;
  return -1;
}

int32 MenuTracker::TitleAt(BPoint where) const
{
  if (!setup.barFrame.IsValid() || !setup.barFrame.Contains(where))
    return -1;
  return setup.root->EntryAt(where - setup.barFrame.LeftTop());
}

void MenuTracker::OnMoved(BPoint where)
{
  if (const int32 level = LevelAt(where); level >= 0) {
    Level& open = levels[static_cast<std::size_t>(level)];
    int32 arrow = 0;
    const int32 index = EntryAt(open, where, &arrow);
    // Resting on an arrow scrolls, one item at a time.
    if (arrow == 0) {
      scrollDeadline = B_INFINITE_TIMEOUT;
    } else if (scrollLevel != level || scrollDirection != arrow ||
               scrollDeadline == B_INFINITE_TIMEOUT) {
      // Set only on reaching an arrow. Further moves on the same arrow leave the deadline alone;
      // otherwise a pointer that keeps moving would put off the scrolling again and again.
      scrollLevel = level;
      scrollDirection = arrow;
      scrollDeadline = system_time() + kScrollRepeat;
    }
    // Moving within the selected entry must neither close its open submenu nor restart the delay
    // before it opens.
    if (index == open.selected)
      return;
    CloseAbove(level);
    // Select clears the submenu's deadline, so the deadline is set after this call. A disabled
    // entry or a separator leaves nothing selected.
    Select(level, open.model->Selectable(index) ? index : -1);
    // Only the pointer resting on an item opens its submenu after a while;
    // with the keys it opens when asked, so a pause between keys changes
    // nothing.
    if (open.model->Selectable(open.selected) &&
        open.model->entries[static_cast<std::size_t>(open.selected)].submenu != nullptr)
      submenuDeadline = system_time() + kSubmenuDelay;
    return;
  }
  scrollDeadline = B_INFINITE_TIMEOUT;
  // Along the bar, another title opens its menu at once.
  if (const int32 title = TitleAt(where); title >= 0 && title != openTitle)
    OpenTitle(title);
}

void MenuTracker::OnDown(BPoint where)
{
  if (LevelAt(where) >= 0) {
    // A press in a menu only selects; the choice is made on release, in OnUp.
    OnMoved(where);
    return;
  }
  if (const int32 title = TitleAt(where); title >= 0) {
    // A second click on the open title closes it.
    if (title == openTitle && sticky) {
      End(-1, -1);
      return;
    }
    // Until the button is released over a menu or a title, the menus last only as long as the
    // press.
    sticky = false;
    OpenTitle(title);
    return;
  }
  End(-1, -1);
}

void MenuTracker::OnUp(BPoint where)
{
  if (const int32 level = LevelAt(where); level >= 0) {
    Level& open = levels[static_cast<std::size_t>(level)];
    const int32 index = EntryAt(open, where);
    // Set before the entry is checked, so a release on a separator, a disabled entry or a scroll
    // arrow leaves the menus open.
    sticky = true;
    if (!open.model->Selectable(index))
      return;
    if (open.model->entries[static_cast<std::size_t>(index)].submenu != nullptr) {
      // OpenSubmenu works on the level's selected entry, so the selection has to come first.
      Select(level, index);
      OpenSubmenu(level);
      return;
    }
    End(level, index);
    return;
  }
  if (const int32 title = TitleAt(where); title >= 0) {
    // A title without a menu is chosen like an item.
    const auto& entry = setup.root->entries[static_cast<std::size_t>(title)];
    if (entry.submenu == nullptr && entry.enabled && title == openTitle) {
      End(-2, title);
      return;
    }
    // Releasing on a title turns press-and-drag into click-to-open: the menu now stays until the
    // next click.
    sticky = true;
    return;
  }
  // Releasing a press that opened the menus, away from them, closes them.
  if (!sticky)
    End(-1, -1);
}

void MenuTracker::OnKey(const char* bytes)
{
  // Takes single-byte keys only; an empty string and multi-byte characters are ignored. The first
  // test also keeps bytes[1] from being read past the end of an empty string.
  if (bytes[0] == 0 || bytes[1] != 0)
    return;
  const auto key = static_cast<uint8>(bytes[0]);
  // Escape ends the tracking at once, however many submenus are open.
  if (key == B_ESCAPE) {
    End(-1, -1);
    return;
  }
  sticky = true;
  if (levels.empty())
    return;
  const auto deepest = static_cast<int32>(levels.size()) - 1;
  Level& open = levels.back();
  switch (key) {
  case B_DOWN_ARROW:
  case B_UP_ARROW:
    Select(deepest, open.model->Next(open.selected, key == B_DOWN_ARROW ? 1 : -1));
    return;
  case B_RIGHT_ARROW:
    if (open.model->Selectable(open.selected) &&
        open.model->entries[static_cast<std::size_t>(open.selected)].submenu != nullptr) {
      OpenSubmenu(deepest);
      // OpenSubmenu appends to levels, which may move its elements and leave open dangling, so the
      // new level is reached through levels.back().
      Select(deepest + 1, levels.back().model->Next(-1, 1));
    } else if (setup.barFrame.IsValid()) {
      OpenTitle(setup.root->Next(openTitle, 1));
      // The new title may have no menu, or Next may have found no title; levels is empty then.
      if (!levels.empty())
        Select(0, levels.front().model->Next(-1, 1));
    }
    return;
  case B_LEFT_ARROW:
    if (deepest > 0) {
      // The parent menu keeps its selection, so the keys carry on from the entry whose submenu
      // just closed.
      CloseAbove(deepest - 1);
    } else if (setup.barFrame.IsValid()) {
      OpenTitle(setup.root->Next(openTitle, -1));
      if (!levels.empty())
        Select(0, levels.front().model->Next(-1, 1));
    }
    return;
  case B_ENTER:
  case B_SPACE:
    if (!open.model->Selectable(open.selected))
      return;
    if (open.model->entries[static_cast<std::size_t>(open.selected)].submenu != nullptr) {
      OpenSubmenu(deepest);
      Select(deepest + 1, levels.back().model->Next(-1, 1));
      return;
    }
    End(deepest, open.selected);
    return;
  default:
    return;
  }
}

void MenuTracker::OpenTitle(int32 index)
{
  CloseAbove(-1);
  // Recorded even for a title without a menu, since OnUp compares against it before choosing such
  // a title.
  openTitle = index;
  BMessage shown(TitleMessage);
  (void)shown.AddInt32("index", index);
  (void)setup.owner.SendMessage(&shown);
  if (index < 0)
    return;
  const auto& entry = setup.root->entries[static_cast<std::size_t>(index)];
  if (entry.submenu == nullptr || !entry.enabled)
    return;
  // Title frames are relative to the bar, so the bar's position is added. The menu starts on the
  // pixel row below the bar.
  const BRect title = setup.root->frames[static_cast<std::size_t>(index)];
  Open(entry.submenu.get(), BPoint(setup.barFrame.left + title.left, setup.barFrame.bottom + 1));
}

void MenuTracker::Open(const MenuModel* model, BPoint leftTop)
{
  // Kept on the screen: cut to its width, scrolling when taller than it,
  // and moved back from its right and bottom edges.
  const BRect screen = server_port().ScreenFrame();
  BRect frame = model->bounds.OffsetToCopy(leftTop.x, leftTop.y);
  bool scrolls = false;
  if (screen.IsValid()) {
    if (frame.Width() > screen.Width())
      frame.right = frame.left + screen.Width();
    // On a screen with rows 0 to 767, a tall menu opening at 300 has 467 left, more than half, and
    // stays there; one opening at 500 has 267 and starts at row 0 instead.
    if (frame.Height() > screen.Height()) {
      // Down from where it opens, clear of its title or item, unless that
      // leaves it less than half the screen.
      if (screen.bottom - frame.top < screen.Height() / 2 || frame.top < screen.top)
        frame.top = screen.top;
      frame.bottom = screen.bottom;
      scrolls = true;
    }
    if (frame.right > screen.right)
      frame.OffsetBy(screen.right - frame.right, 0);
    if (frame.bottom > screen.bottom)
      frame.OffsetBy(0, screen.bottom - frame.bottom);
    // Done last, so that the left and top edges win over the shifts before.
    frame.OffsetTo(std::max(frame.left, screen.left), std::max(frame.top, screen.top));
  }
  // The window shares ownership of root, so the model it draws stays alive even if the tracker
  // goes first. It is reached only through its messenger from here on, and CloseAbove asks it to
  // quit.
  auto* window = new MenuWindow(frame, setup.root, model, BMessenger(this), scrolls,
                                setup.barFrame.IsValid());
  levels.push_back({model, BMessenger(window), frame, -1, scrolls, 0});
  window->Show();
}

void MenuTracker::OpenSubmenu(int32 level)
{
  submenuDeadline = B_INFINITE_TIMEOUT;
  const Level& open = levels[static_cast<std::size_t>(level)];
  if (!open.model->Selectable(open.selected))
    return;
  const auto& entry = open.model->entries[static_cast<std::size_t>(open.selected)];
  // If a level is already open above this one, it is left as it is.
  if (entry.submenu == nullptr || level + 1 < static_cast<int32>(levels.size()))
    return;
  BRect item = open.model->frames[static_cast<std::size_t>(open.selected)];
  if (open.scrolls)
    item.OffsetBy(0, MenuModel::ScrollArrowHeight - open.scroll);
  // Moving up by the border lines the submenu's first entry up with the item it belongs to. The
  // small overlap sideways leaves no gap for the pointer to cross.
  BPoint leftTop(open.frame.right - 1, open.frame.top + item.top - MenuModel::Border);
  // No room on the right: to the left of the menu instead.
  const BRect screen = server_port().ScreenFrame();
  if (screen.IsValid() && leftTop.x + entry.submenu->bounds.Width() > screen.right)
    leftTop.x = open.frame.left - entry.submenu->bounds.Width() + 1;
  Open(entry.submenu.get(), leftTop);
}

// Closes the deepest levels first until level is the last one open; -1 closes them all. A submenu
// waiting to open is cancelled even when nothing closes.
void MenuTracker::CloseAbove(int32 level)
{
  while (static_cast<int32>(levels.size()) > level + 1) {
    (void)levels.back().window.SendMessage(B_QUIT_REQUESTED);
    levels.pop_back();
  }
  submenuDeadline = B_INFINITE_TIMEOUT;
  // Scrolling of the level itself goes on. OnMoved relies on this, as it sets the deadline before
  // calling here.
  if (scrollLevel > level)
    scrollDeadline = B_INFINITE_TIMEOUT;
}

void MenuTracker::Select(int32 level, int32 index)
{
  Level& open = levels[static_cast<std::size_t>(level)];
  // Selecting the same entry again also leaves a waiting submenu's deadline untouched.
  if (index == open.selected)
    return;
  open.selected = index;
  // Before the selection, so that the window draws the item where it ends.
  ShowEntry(level, index);
  BMessage select(MenuWindow::SelectMessage);
  (void)select.AddInt32("index", index);
  (void)open.window.SendMessage(&select);
  submenuDeadline = B_INFINITE_TIMEOUT;
}

// Ends the tracking with the given entry, or with none for -1. The entry is looked up before
// CloseAbove empties levels; the pointer stays good afterwards because the entry lives in the tree
// that setup.root owns.
void MenuTracker::End(int32 level, int32 index)
{
  // level -2 names a title of the bar, chosen itself.
  const MenuModel::Entry* entry = nullptr;
  if (level == -2)
    entry = &setup.root->entries[static_cast<std::size_t>(index)];
  else if (level >= 0)
    entry = &levels[static_cast<std::size_t>(level)].model->entries[static_cast<std::size_t>(index)];
  ended = true;
  CloseAbove(-1);

  BMessage title(TitleMessage);
  (void)title.AddInt32("index", -1);
  (void)setup.owner.SendMessage(&title);
  // Sent without a choice too; the absence of "item" tells the owner so.
  BMessage chosen(ChosenMessage);
  if (entry != nullptr)
    (void)chosen.AddPointer("item", entry->item);
  (void)setup.owner.SendMessage(&chosen);
  if (setup.deliver && entry != nullptr && entry->message != nullptr)
    (void)entry->target.SendMessage(entry->message.get());
  // A synchronous caller is blocked on this, so it is finished on every ending, with null when
  // nothing was chosen.
  if (setup.waiter != nullptr)
    setup.waiter->Finish(entry != nullptr ? entry->item : nullptr);
  // Has to be last: a looper that quits in its own thread does not return from Quit.
  Quit();
}
