// Starts a program and reports how long its first window took to reach the
// screen: from just before exec to the X server's MapNotify on the root
// window, with no polling. Prints "map_watch: PID MILLISECONDS" on standard
// output, which the program shares, and leaves the program running; exits
// 1 when the display cannot be opened or no window comes within 30 seconds.
//
//   map_watch PROGRAM [ARGUMENT...]

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

double Milliseconds()
{
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "map_watch: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = Milliseconds();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("map_watch: fork");
    return 1;
  }
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[1], argv + 1);
    std::perror("map_watch: exec");
    _exit(127);
  }
  pollfd connection = {ConnectionNumber(display), POLLIN, 0};
  while (Milliseconds() - start < 30'000) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        std::printf("map_watch: %d %.1f\n", static_cast<int>(child), Milliseconds() - start);
        return 0;
      }
    }
    poll(&connection, 1, 100);
  }
  std::fprintf(stderr, "map_watch: no window within 30 seconds\n");
  return 1;
}
