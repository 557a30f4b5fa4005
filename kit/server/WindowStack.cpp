/*
 * Turns requests to show and hide windows, and what the display reports, into calls on the
 * back-end and dismissals for the listener. Decisions are worked out from one vector in showing
 * order, searched from its end when the topmost entry is wanted, and from the numbers of the
 * focused, last used and grabbing windows, where 0 stands for none. Hide passes through Forget,
 * which drops the window before the grab and its popups are settled. Losses of focus are only
 * noted as they come in, so RoundDone has to follow each round of events.
 */
#include "WindowStack.h"

#include <algorithm>
#include <utility>

void WindowStack::Show(int32 window, const Manners& manners)
{
  // The old entry goes first: shown again, window 1 of [1, 2] ends up on top as [2, 1], and it
  // cannot be picked as its own owner below.
  std::erase_if(shown, [window](const Shown& entry) { return entry.window == window; });
  int32 owner = 0;
  if (manners.popup) {
    owner = IsShown(lastUsed)                      ? lastUsed
            : IsShown(focused) && !IsPopup(focused) ? focused
                                                    : FrontWindow();
    backend.RaiseWindow(window);
  } else if (manners.kind == WindowSpec::Kind::Dialog || manners.modal) {
    owner = FrontWindow();
    if (owner != 0)
      backend.SetOwner(window, owner);
  }
  backend.ShowWindow(window);
  shown.push_back({window, manners, owner});
  if (manners.popup && manners.holdsPointer)
    UpdateGrab();
}

void WindowStack::Hide(int32 window)
{
  if (!IsShown(window))
    return;
  backend.HideWindow(window);
  Forget(window);
}

void WindowStack::Forget(int32 window)
{
  const bool wasShown = IsShown(window);
  std::erase_if(shown, [window](const Shown& entry) { return entry.window == window; });
  if (focused == window)
    focused = 0;
  if (lastUsed == window)
    lastUsed = 0;
  if (!wasShown)
    return;
  // The entry is gone already, so the search finds the holder below: with popups 5 and 7 both
  // holding and 7 going, the grab passes to 5.
  if (grabbing == window)
    UpdateGrab();
  DismissPopups(window);
}

void WindowStack::Reset()
{
  shown.clear();
  focused = lastUsed = 0;
  focusLeft = false;
  grabbing = 0;
}

const WindowStack::Shown* WindowStack::Find(int32 window) const
{
  auto found = std::find_if(shown.begin(), shown.end(),
                            [window](const Shown& entry) { return entry.window == window; });
  return found == shown.end() ? nullptr : &*found;
}

bool WindowStack::IsPopup(int32 window) const
{
  const Shown* entry = Find(window);
  return entry != nullptr && entry->manners.popup;
}

int32 WindowStack::TopModal() const
{
  auto modal = std::find_if(shown.rbegin(), shown.rend(),
                            [](const Shown& entry) { return entry.manners.modal; });
  return modal == shown.rend() ? 0 : modal->window;
}

int32 WindowStack::TopPopup() const
{
  auto popup = std::find_if(shown.rbegin(), shown.rend(),
                            [](const Shown& entry) { return entry.manners.popup; });
  return popup == shown.rend() ? 0 : popup->window;
}

bool WindowStack::Blocked(int32 window) const
{
  const int32 modal = TopModal();
  // Popups pass, so menus work over a modal window.
  return modal != 0 && modal != window && !IsPopup(window);
}

int32 WindowStack::FrontWindow() const
{
  auto normal = [this](int32 id) {
    const Shown* entry = Find(id);
    return entry != nullptr && !entry->manners.popup &&
           entry->manners.kind == WindowSpec::Kind::Normal;
  };
  if (normal(focused))
    return focused;
  auto last = std::find_if(shown.rbegin(), shown.rend(),
                           [&](const Shown& entry) { return normal(entry.window); });
  return last != shown.rend() ? last->window : 0;
}

void WindowStack::FocusChanged(int32 window, bool gained)
{
  if (gained) {
    focused = window;
    focusLeft = false;
  } else if (focused == window) {
    // A loss counts only for the window that has the focus: after 2 gained it, a late loss of 1
    // changes nothing.
    focused = 0;
    focusLeft = true;
  }
}

void WindowStack::Pressed(int32 window)
{
  if (!IsShown(window) || IsPopup(window) || Blocked(window))
    return;
  lastUsed = window;
  if (window != focused)
    backend.FocusWindow(window);
}

void WindowStack::Typed(int32 window)
{
  if (IsShown(window) && !IsPopup(window))
    lastUsed = window;
}

void WindowStack::RoundDone()
{
  // The focus moving between our windows leaves and comes back in one
  // round; what stays away went to another program.
  if (std::exchange(focusLeft, false) && focused == 0)
    DismissPopups();
}

void WindowStack::UpdateGrab()
{
  auto holder = std::find_if(shown.rbegin(), shown.rend(),
                             [](const Shown& entry) { return entry.manners.holdsPointer; });
  const int32 wanted = holder != shown.rend() ? holder->window : 0;
  if (wanted == grabbing)
    return;
  if (backend.GrabPointer(wanted)) {
    grabbing = wanted;
    return;
  }
  // Another program holds the pointer: a menu that cannot see the presses
  // outside it could never close.
  grabbing = 0;
  listener.Dismiss(wanted);
}

void WindowStack::DismissPopups(int32 owner)
{
  // Dismiss must not show or hide windows before it returns, since that would change the vector
  // this loop walks.
  for (const Shown& entry : shown)
    if (entry.manners.popup && (owner == 0 || entry.owner == owner))
      listener.Dismiss(entry.window);
}
