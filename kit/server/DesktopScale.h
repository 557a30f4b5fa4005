#pragma once

// The desktop's scale: how many device pixels one logical pixel spans.
// Every geometry the program and the kit speak of is logical; the display
// works in device pixels, logical times the scale.

#include <string_view>

struct ScaleSettings {
  // The environment's VANTLER_SCALE and GDK_SCALE, null when unset.
  const char* vantlerScale = nullptr;
  const char* gdkScale = nullptr;
  // The X resources the desktop publishes (the root window's
  // RESOURCE_MANAGER), empty when there are none.
  std::string_view resources;
};

// Desktops offer at most four times; beyond that a window outgrows any screen.
constexpr float MaxScale = 4;

// VANTLER_SCALE when it is a number from 1 to MaxScale (rounded to a
// quarter); else GDK_SCALE when it is a whole number from 1 to MaxScale;
// else Xft.dpi / 96 rounded to a quarter, within 1 and MaxScale; else 1.
// A value that is not such a number counts as unset.
float DesktopScale(const ScaleSettings& settings);

// The value of the resource named name ("Xft.dpi") in resources, in the
// "name:\tvalue" lines of the resource manager; empty when it has none.
std::string_view ResourceValue(std::string_view resources, std::string_view name);
