#pragma once

// What the small X tools of the end-to-end tests share: the window id of
// their first argument and a connection to the display.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

// Whether text is a whole number, in any base strtoul takes.
inline bool ParseNumber(const char* text, unsigned long& value)
{
  char* end = nullptr;
  value = std::strtoul(text, &end, 0);
  return end != text && *end == '\0';
}

// The display, with the window id text names in window; null, after a line
// on standard error naming tool, when text is no number or the display
// cannot be opened.
inline Display* OpenForWindow(const char* tool, const char* text, unsigned long& window)
{
  if (!ParseNumber(text, window)) {
    std::fprintf(stderr, "%s: not a window id: %s\n", tool, text);
    return nullptr;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    std::fprintf(stderr, "%s: cannot open the display\n", tool);
  return display;
}
