/*
 * Draws a row of menu titles and hands the work of open menus to a MenuTracker. A press on a
 * title, or StartMenuBar, starts a tracker; from then on the bar forwards its mouse messages there
 * and gets back which title is open and which item was chosen. A valid tracker messenger means
 * that menus are open, and openTitle is the index of the highlighted title, or -1. Titles are laid
 * out afresh from the current items for each measurement, drawing and press, so no layout is
 * cached.
 */
#include "MenuBar.h"

#include <cmath>

#include "ControlLook.h"
#include "MenuItem.h"
#include "MenuModel.h"
#include "MenuTracker.h"
#include "Window.h"

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
                   bool resizeToFit)
    : BMenu(name, layout), resizeToFit(resizeToFit)
{
  SetResizingMode(resizingMode);
  MoveTo(frame.LeftTop());
  ResizeTo(frame.Width(), frame.Height());
  if (resizeToFit)
    FitHeight();
}

BMenuBar::~BMenuBar()
{
  (void)tracker.SendMessage(MenuTracker::CloseMessage);
}

void BMenuBar::FitHeight()
{
  float height = 0;
  GetPreferredSize(nullptr, &height);
  ResizeTo(Bounds().Width(), height);
}

void BMenuBar::AttachedToWindow()
{
  // The bar reaches from its left edge to the window's right one: a window width of 399 and a left
  // of 10 give 389.
  if (resizeToFit && Window() != nullptr) {
    ResizeTo(Window()->Bounds().Width() - Frame().left, Bounds().Height());
    FitHeight();
  }
}

void BMenuBar::DetachedFromWindow()
{
  (void)tracker.SendMessage(MenuTracker::CloseMessage);
  // An empty messenger is not valid, so a press after the bar is attached again starts a new
  // tracker instead of being forwarded.
  tracker = BMessenger();
  openTitle = -1;
}

void BMenuBar::GetPreferredSize(float* width, float* height)
{
  const std::unique_ptr<MenuModel> titles = MenuModel::Of(*this, false);
  if (width != nullptr)
    *width = titles->bounds.Width();
  if (height != nullptr)
    *height = titles->bounds.Height();
}

void BMenuBar::ItemChanged()
{
  Invalidate();
}

void BMenuBar::Draw(BRect)
{
  const rgb_color base = ViewColor();
  const BRect bounds = Bounds();
  // Lit along the top, shaded along the bottom.
  SetHighColor(ControlLook::Light(base));
  StrokeLine(bounds.LeftTop(), bounds.RightTop());
  SetHighColor(ControlLook::Dark(base));
  StrokeLine(bounds.LeftBottom(), bounds.RightBottom());

  const std::unique_ptr<MenuModel> titles = MenuModel::Of(*this, false);
  font_height height;
  GetFontHeight(&height);
  for (std::size_t i = 0; i < titles->entries.size(); ++i) {
    const MenuModel::Entry& entry = titles->entries[i];
    const BRect frame = titles->frames[i];
    // The entries, their frames and openTitle share one index. A disabled title is not highlighted
    // even when it is the open one.
    const bool open = static_cast<int32>(i) == openTitle && entry.enabled;
    if (open) {
      SetHighColor(ui_color(B_MENU_SELECTION_BACKGROUND_COLOR));
      FillRect(frame);
    }
    SetLowColor(open ? ui_color(B_MENU_SELECTION_BACKGROUND_COLOR) : base);
    SetHighColor(!entry.enabled ? ControlLook::Darken(base, 0.4f)
                 : open         ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR)
                                : ui_color(B_MENU_ITEM_TEXT_COLOR));
    // The point is the text's baseline: an ascent of 9.3 is rounded up to 10, which puts it 9
    // pixels below the padding.
    DrawString(entry.label.String(),
               BPoint(frame.left + MenuModel::TitleInset,
                      frame.top + MenuModel::ItemPadding + std::ceil(height.ascent) - 1));
  }
  SetLowColor(base);
}

void BMenuBar::MouseDown(BPoint where)
{
  // With menus already open, the press is the tracker's to judge; a second tracker must not start.
  if (tracker.IsValid()) {
    Forward();
    return;
  }
  const int32 title = MenuModel::Of(*this, true)->EntryAt(where);
  if (title < 0 || !StartTracking(title, false))
    return;
  // The press goes on here until its release, wherever the pointer goes.
  SetMouseEventMask(B_POINTER_EVENTS);
}

void BMenuBar::StartMenuBar(int32 menuIndex)
{
  if (!tracker.IsValid() && menuIndex >= 0 && menuIndex < CountItems())
    (void)StartTracking(menuIndex, true);
}

bool BMenuBar::StartTracking(int32 title, bool forKeys)
{
  MenuTracker::Setup setup;
  setup.root = MenuModel::Of(*this, true);
  setup.barFrame = ConvertToScreen(Bounds());
  setup.owner = BMessenger(this);
  auto* tracking = new MenuTracker(std::move(setup));
  // A tracker that fails to run is deleted here; once it runs, the bar keeps only a messenger to
  // it.
  if (tracking->Run() < 0) {
    delete tracking;
    return false;
  }
  // Set before anything is sent, and the title to open goes first, ahead of the mouse messages
  // that Forward sends the same way.
  tracker = BMessenger(tracking);
  BMessage open(MenuTracker::OpenTitleMessage);
  (void)open.AddInt32("index", title);
  (void)open.AddBool("keys", forKeys);
  (void)tracker.SendMessage(&open);
  return true;
}

void BMenuBar::MouseMoved(BPoint, uint32, const BMessage*)
{
  Forward();
}

void BMenuBar::MouseUp(BPoint)
{
  Forward();
}

void BMenuBar::Forward()
{
  // Passes on the window's whole message, which is why the mouse hooks ignore their arguments.
  // Outside message handling there is none to send.
  if (tracker.IsValid() && Window() != nullptr && Window()->CurrentMessage() != nullptr)
    (void)tracker.SendMessage(Window()->CurrentMessage());
}

void BMenuBar::MessageReceived(BMessage* message)
{
  switch (message->what) {
  case MenuTracker::TitleMessage: {
    int32 index = -1;
    // Repaints only on a change; an index of -1 matches no title and so clears the highlight.
    if (message->FindInt32("index", &index) == B_OK && index != openTitle) {
      openTitle = index;
      Invalidate();
    }
    return;
  }
  case MenuTracker::ChosenMessage: {
    // Forgotten before the item is looked up, so tracking also ends when the message names no
    // item.
    tracker = BMessenger();
    void* pointer = nullptr;
    if (message->FindPointer("item", &pointer) != B_OK)
      return;
    // The menus may have changed while they were open: only an item that
    // is still in them is chosen.
    auto* item = static_cast<BMenuItem*>(pointer);
    // The pointer may be stale, so it must not be dereferenced before this check.
    if (!HasItem(item))
      return;
    Chosen(item);
    (void)item->Invoke();
    return;
  }
  default:
    BMenu::MessageReceived(message);
  }
}
