// Sends a window a client message of 32-bit words from another client, as a
// drag source or a window manager would.
//
//   send_client_message WINDOW_ID TYPE [WORD...]
//
// TYPE is an atom's name; at most five words, numbers in any base or else
// atoms' names. Exits 1 when the display cannot be opened or the window id
// is no number.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool Number(const char* text, unsigned long& value)
{
  char* end = nullptr;
  value = std::strtoul(text, &end, 0);
  return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 3 || argc > 8) {
    std::fprintf(stderr, "usage: %s WINDOW_ID TYPE [WORD...]\n", argv[0]);
    return 2;
  }
  unsigned long window = 0;
  if (!Number(argv[1], window)) {
    std::fprintf(stderr, "send_client_message: not a window id: %s\n", argv[1]);
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "send_client_message: cannot open the display\n");
    return 1;
  }
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, argv[2], False);
  event.xclient.format = 32;
  for (int i = 3; i < argc; ++i) {
    unsigned long word = 0;
    if (!Number(argv[i], word))
      word = XInternAtom(display, argv[i], False);
    event.xclient.data.l[i - 3] = static_cast<long>(word);
  }
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
