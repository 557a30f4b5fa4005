#pragma once

// Colours as the kits exchange them: straight (not premultiplied) red, green,
// blue and alpha, 0 to 255 each.

#include "SupportDefs.h"

struct rgb_color {
  uint8 red = 0;
  uint8 green = 0;
  uint8 blue = 0;
  uint8 alpha = 255;

  constexpr void set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
  {
    red = r; green = g; blue = b; alpha = a;
  }
  constexpr bool operator==(const rgb_color& other) const = default;
};

constexpr rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
  return {red, green, blue, alpha};
}

// A view colour that is never painted: the view's background is left as it is.
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0xfe, 0x00, 0xfe, 0x00};
inline constexpr rgb_color B_TRANSPARENT_32_BIT = B_TRANSPARENT_COLOR;
