// Prints the cursor the X server shows now, as WIDTHxHEIGHT+HOTX+HOTY.
//
//   cursor_shown
//
// Exits 1 when the display cannot be opened or has no XFIXES.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main()
{
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cursor_shown: cannot open the display\n");
    return 1;
  }
  int eventBase = 0, errorBase = 0;
  XFixesCursorImage* image =
      XFixesQueryExtension(display, &eventBase, &errorBase) ? XFixesGetCursorImage(display) : nullptr;
  if (image == nullptr) {
    std::fprintf(stderr, "cursor_shown: no cursor image (XFIXES missing?)\n");
    XCloseDisplay(display);
    return 1;
  }
  std::printf("%ux%u+%u+%u\n", image->width, image->height, image->xhot, image->yhot);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
