// Destroys a window of another client, as any client of an X server may,
// so that the window's owner gets errors for its requests on it.
//
//   destroy_window WINDOW_ID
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
  Display* display = OpenForWindow("destroy_window", argv[1], window);
  if (display == nullptr)
    return 1;
  XDestroyWindow(display, window);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
