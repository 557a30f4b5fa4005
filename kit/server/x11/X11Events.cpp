/*
 * Sorts the X server's events and turns those about windows and input into calls on a Listener.
 * Handle is the entry: errors and XKB events are split off first, then the clipboard and the drag
 * may claim an event, and what remains is switched on by type, in the longer cases through a
 * handler of its own. The window table maps X ids to the kit's window ids. Pointer, button and
 * click state carries over from one event to the next, so events must be handled in the order they
 * arrive. Open has to come before Handle, because errors and configure events are judged with the
 * connection and the screen.
 */
#include "X11Events.h"

#include <cstdio>
#include <cstdlib>

#include "X11Reply.h"


namespace {

// Presses of one button this close in time and place count as one click more.
constexpr xcb_timestamp_t DoubleClickMilliseconds = 500;
// Measured on each axis by itself and inclusive: a press 4 pixels right and 4 down of the last one
// still counts as near.
constexpr float DoubleClickDistance = 4;

// X numbers the middle button 2 and the right one 3, so the second is tertiary and the third
// secondary. The 0 for other buttons makes HandleButton drop them.
int32 ButtonBit(uint8 button)
{
  switch (button) {
  case XCB_BUTTON_INDEX_1: return InputEvent::PrimaryButton;
  case XCB_BUTTON_INDEX_2: return InputEvent::TertiaryButton;
  case XCB_BUTTON_INDEX_3: return InputEvent::SecondaryButton;
  default: return 0;
  }
}

// Takes an event's state field, which in X tells the buttons down just before the event; a press
// or release therefore has to add or remove its own button afterwards.
int32 Buttons(uint16 state)
{
  return ((state & XCB_BUTTON_MASK_1) != 0 ? InputEvent::PrimaryButton : 0) |
         ((state & XCB_BUTTON_MASK_2) != 0 ? InputEvent::TertiaryButton : 0) |
         ((state & XCB_BUTTON_MASK_3) != 0 ? InputEvent::SecondaryButton : 0);
}

int32 Modifiers(uint16 state)
{
  int32 modifiers = 0;
  if ((state & XCB_MOD_MASK_SHIFT) != 0)
    modifiers |= InputEvent::ShiftKey;
  // Control sets two bits, so that shortcuts tested against either the control or the command key
  // answer to it.
  if ((state & XCB_MOD_MASK_CONTROL) != 0)
    modifiers |= InputEvent::ControlKey | InputEvent::CommandKey;
  if ((state & XCB_MOD_MASK_1) != 0)
    modifiers |= InputEvent::OptionKey;
  if ((state & XCB_MOD_MASK_LOCK) != 0)
    modifiers |= InputEvent::CapsLock;
  return modifiers;
}

} // namespace

void X11Events::Open(xcb_connection_t* newConnection, const xcb_screen_t* newScreen,
                     const X11Atoms& newAtoms)
{
  connection = newConnection;
  screen = newScreen;
  atoms = newAtoms;
  // Until input arrives there is no server time to offer, and this value stands for the server's
  // present time.
  lastInputTime = XCB_CURRENT_TIME;
  heldButtons = 0;
  clicks = 0;
}

void X11Events::Close()
{
  // Forgotten with the connection, so that the same kinds of error are logged again after another
  // Open.
  errorsLogged.clear();
  connection = nullptr;
  screen = nullptr;
}

bool X11Events::OwnsResource(uint32 resource) const
{
  // The server gives each client a base and a mask for the ids it may create. With base 0x400000
  // and mask 0x1fffff, 0x400005 without the mask's bits is 0x400000 and ours, while 0x600005 gives
  // 0x600000 and is not.
  const xcb_setup_t* setup = xcb_get_setup(connection);
  return (resource & ~setup->resource_id_mask) == setup->resource_id_base;
}

BackendEvent X11Events::MakeEvent(BackendEvent::Kind kind, int32 window) const
{
  BackendEvent event;
  event.kind = kind;
  event.window = window;
  event.input.when = MonotonicNow();
  // The keyboard's present state; handlers of events that carry their own modifier state overwrite
  // it with the state at the time of the event.
  event.input.modifiers = keyboard.Modifiers();
  return event;
}

void X11Events::Handle(const xcb_generic_event_t* event, Listener& listener)
{
  using Kind = BackendEvent::Kind;
  // The top bit marks events sent by a client rather than made by the server. It is dropped here
  // to find the type, but HandleConfigure still reads it from the event.
  const uint8 type = event->response_type & 0x7f;
  if (type == 0) {
    HandleError(reinterpret_cast<const xcb_generic_error_t*>(event));
    return;
  }
  // XKB sends all its events under one response type. The base is 0 until XKB is set up, which
  // cannot match here because type 0 has already returned.
  if (type == keyboard.EventBase()) {
    keyboard.HandleXkbEvent(event);
    return;
  }
  if (bool lostClipboard = false; clipboard.Handle(event, &lostClipboard)) {
    if (lostClipboard)
      listener.ClipboardLost();
    return;
  }
  if (drag.Handle(event))
    return;
  switch (type) {
  case XCB_BUTTON_PRESS:
  case XCB_BUTTON_RELEASE:
    HandleButton(reinterpret_cast<const xcb_button_press_event_t*>(event), type == XCB_BUTTON_PRESS,
                 listener);
    return;
  case XCB_MOTION_NOTIFY: {
    const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
    BackendEvent moved = MakeEvent(Kind::MouseMoved, windows.IdOf(motion->event));
    moved.input.screenWhere = BPoint(motion->root_x, motion->root_y);
    // The state names the buttons held, so a motion also corrects heldButtons when a press or
    // release went unseen.
    moved.input.buttons = heldButtons = Buttons(motion->state);
    moved.input.modifiers = Modifiers(motion->state);
    lastPointer = moved.input.screenWhere;
    lastInputTime = motion->time;
    // The drag hears of the move before the listener does, and of motions outside a drag as well.
    drag.Moved(lastPointer, motion->time);
    listener.HandleEvent(moved);
    return;
  }
  case XCB_ENTER_NOTIFY: {
    // Entering tells where the pointer is, when no motion has yet.
    const auto* entered = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
    const BPoint where(entered->root_x, entered->root_y);
    // Other modes come from pointer grabs starting or ending, not from the pointer moving. The
    // first entering passes the comparison, as lastPointer starts far off any screen.
    if (entered->mode != XCB_NOTIFY_MODE_NORMAL || where == lastPointer)
      return;
    BackendEvent moved = MakeEvent(Kind::MouseMoved, windows.IdOf(entered->event));
    moved.input.screenWhere = lastPointer = where;
    moved.input.buttons = heldButtons = Buttons(entered->state);
    listener.HandleEvent(moved);
    return;
  }
  case XCB_LEAVE_NOTIFY: {
    const auto* left = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
    // An inferior detail means the pointer went into a child of the window, so it is still inside.
    if (left->mode != XCB_NOTIFY_MODE_NORMAL || left->detail == XCB_NOTIFY_DETAIL_INFERIOR)
      return;
    BackendEvent leaving = MakeEvent(Kind::MouseLeft, windows.IdOf(left->event));
    leaving.input.screenWhere = BPoint(left->root_x, left->root_y);
    leaving.input.buttons = heldButtons;
    listener.HandleEvent(leaving);
    return;
  }
  case XCB_KEY_PRESS:
  case XCB_KEY_RELEASE:
    HandleKey(reinterpret_cast<const xcb_key_press_event_t*>(event), type == XCB_KEY_PRESS, listener);
    return;
  case XCB_FOCUS_IN:
  case XCB_FOCUS_OUT: {
    const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    // Grabs of the keyboard and the focus moving within the window or
    // following the pointer change nothing.
    if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB ||
        focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->detail == XCB_NOTIFY_DETAIL_INFERIOR)
      return;
    HandleFocus(focus->event, type == XCB_FOCUS_IN, listener);
    return;
  }
  case XCB_EXPOSE: {
    const auto* exposed = reinterpret_cast<const xcb_expose_event_t*>(event);
    // count tells how many exposures of the same series follow; waiting for 0 gives one Exposed
    // for the series instead of one per rectangle.
    if (exposed->count == 0)
      if (int32 id = windows.IdOf(exposed->window); id != 0)
        listener.HandleEvent(MakeEvent(Kind::Exposed, id));
    return;
  }
  case XCB_CONFIGURE_NOTIFY:
    HandleConfigure(reinterpret_cast<const xcb_configure_notify_event_t*>(event), listener);
    return;
  case XCB_MAP_NOTIFY:
    windows.Mapped(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
    return;
  case XCB_DESTROY_NOTIFY:
    // Ours are forgotten before we destroy them: this one another client
    // destroyed.
    if (const int32 id = windows.Vanished(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        id != 0)
      listener.HandleEvent(MakeEvent(Kind::Destroyed, id));
    return;
  case XCB_REPARENT_NOTIFY: {
    const auto* reparented = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
    // HandleConfigure depends on the known parent to tell whether a window stands in a window
    // manager's frame.
    windows.Reparented(reparented->window, reparented->parent);
    return;
  }
  case XCB_CLIENT_MESSAGE:
    HandleClientMessage(reinterpret_cast<const xcb_client_message_event_t*>(event), listener);
    return;
  default:
    // Everything else, XDND and other clients' messages among them, is not
    // for us.
    return;
  }
}

void X11Events::HandleError(const xcb_generic_error_t* error)
{
  // Errors about other clients' windows (one that vanished, or one named
  // in a message that was crafted) are theirs.
  const bool aboutResource = error->error_code == XCB_WINDOW || error->error_code == XCB_PIXMAP ||
                             error->error_code == XCB_CURSOR || error->error_code == XCB_DRAWABLE ||
                             error->error_code == XCB_G_CONTEXT;
  if (aboutResource && !OwnsResource(error->resource_id))
    return;
  // The set takes a pair once, so a repeat fails to insert and ends here. The minor code is not
  // part of the pair: errors of two requests of one extension with the same error code count as
  // one kind.
  if (!errorsLogged.emplace(error->error_code, error->major_code).second)
    return;
  std::fprintf(stderr, "%s: X error %u for request %u.%u (resource 0x%x); further ones of this kind go unreported\n",
               program_invocation_short_name, error->error_code, error->major_code,
               error->minor_code, error->resource_id);
}

void X11Events::HandleButton(const xcb_button_press_event_t* event, bool down, Listener& listener)
{
  using Kind = BackendEvent::Kind;
  const int32 window = windows.IdOf(event->event);
  const BPoint where(event->root_x, event->root_y);
  // Kept for clicks and wheel steps too, so that an entering at the same place is not reported as
  // a move.
  lastPointer = where;
  // Buttons 4 to 7 are the wheel's steps: up, down, left, right.
  if (event->detail >= 4 && event->detail <= 7) {
    // The server sends a press and a release for a wheel step; counting both would scroll twice.
    if (!down)
      return;
    BackendEvent wheel = MakeEvent(Kind::MouseWheel, window);
    wheel.input.screenWhere = where;
    wheel.input.buttons = heldButtons;
    wheel.input.modifiers = Modifiers(event->state);
    // Up and left are negative: button 4 gives wheelY -1 and wheelX 0, button 7 gives wheelY 0 and
    // wheelX 1.
    wheel.input.wheelY = event->detail == 4 ? -1.0f : event->detail == 5 ? 1.0f : 0.0f;
    wheel.input.wheelX = event->detail == 6 ? -1.0f : event->detail == 7 ? 1.0f : 0.0f;
    listener.HandleEvent(wheel);
    return;
  }
  const int32 bit = ButtonBit(event->detail);
  if (bit == 0)
    return;
  // The state is from before the event, so the button's own bit is put in or taken out. With the
  // primary held, pressing the secondary gives both; releasing the primary then leaves the
  // secondary.
  heldButtons = down ? Buttons(event->state) | bit : Buttons(event->state) & ~bit;
  lastInputTime = event->time;
  // A drag is dropped when the last button goes up, not at the first release of several.
  if (!down && heldButtons == 0)
    drag.Released(event->time);
  if (down) {
    // The times are unsigned 32-bit milliseconds, so the difference stays right when the server's
    // clock wraps: from 0xffffff00 to 0x64 is 356 ms. lastButton starts at 0, which no press
    // reaching here has, so the first one counts as a single click.
    const bool again = event->detail == lastButton &&
                       event->time - lastPressTime <= DoubleClickMilliseconds &&
                       std::abs(where.x - lastPressWhere.x) <= DoubleClickDistance &&
                       std::abs(where.y - lastPressWhere.y) <= DoubleClickDistance;
    // Compared with the press just before, not with the first of the series: presses at 0, 400 and
    // 800 ms count 1, 2 and 3.
    clicks = again ? clicks + 1 : 1;
    lastButton = event->detail;
    lastPressTime = event->time;
    lastPressWhere = where;
  }
  BackendEvent pressed = MakeEvent(down ? Kind::MouseDown : Kind::MouseUp, window);
  pressed.input.screenWhere = where;
  pressed.input.buttons = heldButtons;
  pressed.input.modifiers = Modifiers(event->state);
  pressed.input.clicks = down ? clicks : 0;
  listener.HandleEvent(pressed);
}

void X11Events::HandleKey(const xcb_key_press_event_t* event, bool down, Listener& listener)
{
  BackendEvent key = MakeEvent(down ? BackendEvent::Kind::KeyDown : BackendEvent::Kind::KeyUp,
                               windows.IdOf(event->event));
  keyboard.Translate(event->detail, key.input);
  // Releases count as input here as well as presses.
  lastInputTime = event->time;
  // Escape ends a drag, and goes no further.
  if (drag.Tracking() && key.input.bytes == "\x1b") {
    // The release of an Escape that was already down when the drag began is swallowed too, without
    // cancelling.
    if (down)
      drag.Cancel();
    return;
  }
  listener.HandleEvent(key);
}

void X11Events::HandleFocus(xcb_window_t xid, bool gained, Listener& listener)
{
  const int32 window = windows.IdOf(xid);
  if (window == 0)
    return;
  listener.HandleEvent(MakeEvent(gained ? BackendEvent::Kind::FocusGained : BackendEvent::Kind::FocusLost,
                                 window));
}

void X11Events::HandleConfigure(const xcb_configure_notify_event_t* event, Listener& listener)
{
  X11Windows::Window* known = windows.FindX(event->window);
  if (known == nullptr || event->event != event->window)
    return;
  BPoint leftTop(event->x, event->y);
  // Inside a window manager's frame the real event gives the place in the
  // frame; its own (sent) ones give the place on the screen.
  if ((event->response_type & 0x80) == 0 && known->parent != screen->root) {
    // Asks where the window's own corner lies on the root, at the cost of a round trip. For a
    // borderless window at (4, 24) in a frame at (100, 50) the event says (4, 24) and the reply
    // (104, 74).
    const X11Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, known->xid, screen->root, 0, 0), nullptr));
    // Without a reply the place is unknown, and the event is dropped whole, its size included.
    if (place == nullptr)
      return;
    leftTop = BPoint(place->dst_x, place->dst_y);
  }
  // Taken out now because the blocks below declare an event of their own, which hides the X event.
  const int32 width = event->width, height = event->height;
  bool moved = false, resized = false;
  // Updates the window's record and sets the two flags, which alone decide what is reported; when
  // both are set, Moved goes out before Resized.
  windows.Configured(*known, leftTop, width, height, moved, resized);
  if (moved) {
    BackendEvent event = MakeEvent(BackendEvent::Kind::Moved, known->id);
    event.input.screenWhere = leftTop;
    listener.HandleEvent(event);
  }
  if (resized) {
    BackendEvent event = MakeEvent(BackendEvent::Kind::Resized, known->id);
    event.input.width = width;
    event.input.height = height;
    listener.HandleEvent(event);
  }
}

void X11Events::HandleClientMessage(const xcb_client_message_event_t* event, Listener& listener)
{
  const X11Windows::Window* target = windows.FindX(event->window);
  if (target == nullptr || event->type != atoms[WM_PROTOCOLS] || event->format != 32)
    return;
  // The first of the five 32-bit words names the protocol; the format check above is what makes
  // reading the data as words valid.
  const xcb_atom_t protocol = event->data.data32[0];
  if (protocol == atoms[WM_DELETE_WINDOW]) {
    listener.HandleEvent(MakeEvent(BackendEvent::Kind::CloseRequested, target->id));
  } else if (protocol == atoms[_NET_WM_PING]) {
    // Answered to the root, as the window manager asks.
    xcb_client_message_event_t pong = *event;
    // Clears the sent bit that came with the copy. The data stays as received, since the window
    // manager recognises its ping by the time and window in it.
    pong.response_type = XCB_CLIENT_MESSAGE;
    pong.window = screen->root;
    // Only queued by XCB; the answer leaves with the next flush of the connection.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&pong));
  }
}
