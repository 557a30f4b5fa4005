// Presses a window's close box the way a window manager does, for tests on
// an X server that runs none: it sends the window WM_DELETE_WINDOW.
//
//   wm_close WINDOW_ID
//
// Exits 1 when the display cannot be opened or the id is no number.

#include <cstdio>

#include "WindowTool.h"

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
    return 2;
  }
  unsigned long window = 0;
  Display* display = OpenForWindow("wm_close", argv[1], window);
  if (display == nullptr)
    return 1;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
