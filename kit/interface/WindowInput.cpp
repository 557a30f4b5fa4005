/*
 * Turns each server event into a BMessage whose code and fields depend on the event's kind, then
 * posts it to the window. Field failures are gathered in one status, checked once at the end, so a
 * message is posted whole or not at all.
 */
#include "WindowInput.h"

#include "AppDefs.h"
#include "Message.h"
#include "Window.h"
#include "WindowCanvas.h"

void WindowInput::DeliverInput(const InputEvent& event)
{
  BMessage message;
  status_t status = B_OK;
  // Keeps the first failure. Later fields are still added, but their results no longer change
  // status.
  auto add = [&status](status_t result) {
    if (status == B_OK)
      status = result;
  };
  switch (event.kind) {
  case InputEvent::Kind::MouseDown:
  case InputEvent::Kind::MouseUp:
  case InputEvent::Kind::MouseMoved:
  case InputEvent::Kind::MouseExited:
    // MouseExited also becomes B_MOUSE_MOVED; only the window_exited field added below tells it
    // from an ordinary move.
    message.what = event.kind == InputEvent::Kind::MouseDown ? B_MOUSE_DOWN
                   : event.kind == InputEvent::Kind::MouseUp ? B_MOUSE_UP
                                                             : B_MOUSE_MOVED;
    add(message.AddPoint("where", event.where));
    add(message.AddPoint("screen_where", event.screenWhere));
    add(message.AddInt32("buttons", event.buttons));
    add(message.AddInt32("modifiers", event.modifiers));
    if (event.kind == InputEvent::Kind::MouseDown)
      add(message.AddInt32("clicks", event.clicks));
    if (event.kind == InputEvent::Kind::MouseExited)
      add(message.AddBool("window_exited", true));
    break;
  case InputEvent::Kind::MouseWheel:
    message.what = B_MOUSE_WHEEL_CHANGED;
    add(message.AddFloat("wheel_delta_x", event.wheelX));
    add(message.AddFloat("wheel_delta_y", event.wheelY));
    add(message.AddPoint("where", event.where));
    add(message.AddPoint("screen_where", event.screenWhere));
    add(message.AddInt32("modifiers", event.modifiers));
    break;
  case InputEvent::Kind::KeyDown:
  case InputEvent::Kind::KeyUp:
    message.what = event.kind == InputEvent::Kind::KeyDown ? B_KEY_DOWN : B_KEY_UP;
    add(message.AddString("bytes", event.bytes));
    add(message.AddInt32("key", event.key));
    add(message.AddInt32("raw_char", event.rawChar));
    add(message.AddInt32("modifiers", event.modifiers));
    break;
  case InputEvent::Kind::Resized:
    message.what = B_WINDOW_RESIZED;
    add(message.AddInt32("width", event.width));
    add(message.AddInt32("height", event.height));
    break;
  case InputEvent::Kind::Moved:
    message.what = B_WINDOW_MOVED;
    // For a move, "where" holds the screen position, unlike the mouse messages, which carry that
    // as "screen_where".
    add(message.AddPoint("where", event.screenWhere));
    break;
  case InputEvent::Kind::CloseRequested:
    message.what = B_QUIT_REQUESTED;
    break;
  case InputEvent::Kind::Activated:
    message.what = B_WINDOW_ACTIVATED;
    add(message.AddBool("active", event.active));
    break;
  case InputEvent::Kind::Rescaled:
    // The message carries no scale: WindowCanvas reads the server's current one when it resizes,
    // so a late message still picks up the newest value.
    message.what = WindowCanvas::RescaleMessage;
    break;
  }
  // Every kind gets the event's own time, not the time of posting.
  add(message.AddInt64("when", event.when));
  // A message that cannot be built, or a window already quitting, loses the
  // event; the display thread must not wait.
  if (status == B_OK)
    (void)window->PostMessage(&message);
}
