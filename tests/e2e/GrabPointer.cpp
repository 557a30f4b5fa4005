// Holds the pointer as another program may (a screenshot tool choosing a
// region, a window manager's move): grabs it on the root window, says
// "grabbed" on standard output, and holds it until it is ended, when the
// X server lets go with the connection.
//
//   grab_pointer
//
// Exits 1 when the display cannot be opened or the pointer not grabbed.

#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>

int main()
{
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "grab_pointer: cannot open the display\n");
    return 1;
  }
  const int status = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask,
                                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (status != GrabSuccess) {
    std::fprintf(stderr, "grab_pointer: the pointer is held already (%d)\n", status);
    return 1;
  }
  XSync(display, False);
  std::printf("grabbed\n");
  std::fflush(stdout);
  for (;;)
    pause();
}
