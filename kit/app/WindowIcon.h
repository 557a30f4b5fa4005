#pragma once

// The program's own icon for its windows.

#include <span>

#include "SupportDefs.h"

// The icon in the layout of the X property _NET_WM_ICON (for each size its
// width, its height, then width * height 0xAARRGGBB words), as the build
// links it into the program as the section "window_icon". Empty in a
// program without one, such as a test, and when the section is damaged.
std::span<const uint32> program_window_icon();
