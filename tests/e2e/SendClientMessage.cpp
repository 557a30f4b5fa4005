// Sends a window a client message of 32-bit words from another client, as a
// drag source or a window manager would.
//
//   send_client_message WINDOW_ID TYPE [WORD...]
//
// TYPE is an atom's name; at most five words, numbers in any base or else
// atoms' names. Exits 1 when the display cannot be opened or the window id
// is no number.

#include <cstdio>

#include "WindowTool.h"

int main(int argc, char** argv)
{
  if (argc < 3 || argc > 8) {
    std::fprintf(stderr, "usage: %s WINDOW_ID TYPE [WORD...]\n", argv[0]);
    return 2;
  }
  unsigned long window = 0;
  Display* display = OpenForWindow("send_client_message", argv[1], window);
  if (display == nullptr)
    return 1;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, argv[2], False);
  event.xclient.format = 32;
  for (int i = 3; i < argc; ++i) {
    unsigned long word = 0;
    if (!ParseNumber(argv[i], word))
      word = XInternAtom(display, argv[i], False);
    event.xclient.data.l[i - 3] = static_cast<long>(word);
  }
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
