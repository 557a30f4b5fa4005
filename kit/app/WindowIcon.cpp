#include "WindowIcon.h"

// The linker marks where a section whose name is a C identifier begins and
// ends; weak, so that a program without the section links too and finds
// nothing.
extern "C" {
extern const uint32 __start_window_icon[] __attribute__((weak));
extern const uint32 __stop_window_icon[] __attribute__((weak));
}

std::span<const uint32> program_window_icon()
{
  const uint32* start = __start_window_icon;
  const uint32* stop = __stop_window_icon;
  if (start == nullptr || stop <= start)
    return {};
  std::span<const uint32> icon(start, stop);
  // Every size must fit whole, or a reader would run past the end.
  for (size_t at = 0; at < icon.size();) {
    if (icon.size() - at < 2)
      return {};
    const uint64 pixels = uint64(icon[at]) * icon[at + 1];
    if (icon[at] == 0 || pixels > icon.size() - at - 2)
      return {};
    at += 2 + pixels;
  }
  return icon;
}
