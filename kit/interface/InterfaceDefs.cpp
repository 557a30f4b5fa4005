/*
 * Supplies the 256-colour system palette, the palette index nearest to a colour, and the fixed
 * colours of the interface. The palette and its reverse table are built together on first use, so
 * that finding an index later is one table read instead of a search.
 */
#include "InterfaceDefs.h"

namespace {

// A 6x6x6 colour cube in indices 0 to 215, a grey ramp of 39 steps from just
// above black to just below white in 216 to 254, and 255 for transparency.
color_map MakeColorMap()
{
  color_map map{};
  int32 index = 0;
  // Blue varies fastest, so a cube entry sits at r * 36 + g * 6 + b, and pure red is at 180. Steps
  // of 51 reach exactly 255 at 5.
  for (int32 r = 0; r < 6; ++r)
    for (int32 g = 0; g < 6; ++g)
      for (int32 b = 0; b < 6; ++b)
        map.color_list[index++] = make_color(r * 51, g * 51, b * 51);
  // Step 1 gives grey 6 and step 39 gives 248.
  for (int32 step = 1; index < 255; ++step) {
    const uint8 grey = static_cast<uint8>(step * 255 / 40);
    map.color_list[index++] = make_color(grey, grey, grey);
  }
  map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = make_color(0xff, 0xff, 0xff, 0);

  for (int32 key = 0; key < 32768; ++key) {
    // The centre of the 15-bit cell, in 8 bits per channel.
    const int32 r = ((key >> 10) & 31) * 255 / 31;
    const int32 g = ((key >> 5) & 31) * 255 / 31;
    const int32 b = (key & 31) * 255 / 31;
    int32 best = 0;
    int32 bestDistance = 1 << 30;
    // The search stops before 255, so no opaque colour is matched to the transparent entry.
    for (int32 i = 0; i < 255; ++i) {
      const rgb_color& c = map.color_list[i];
      const int32 dr = c.red - r, dg = c.green - g, db = c.blue - b;
      const int32 distance = dr * dr + dg * dg + db * db;
      // A tie keeps the lower index: grey 51 is both cube entry 43 and ramp entry 223, and 43
      // wins.
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    map.index_map[key] = static_cast<uint8>(best);
  }
  return map;
}

} // namespace

const color_map* system_colors()
{
  // The language runs this initialisation once, and threads that arrive meanwhile wait for it.
  static const color_map map = MakeColorMap();
  return &map;
}

uint8 index_for_color(rgb_color color)
{
  if (color.alpha < 128)
    return B_TRANSPARENT_MAGIC_CMAP8;
  // The top five bits of each channel form the key. (255, 203, 0) gives 31, 25 and 0, so key
  // 32544, whose nearest entry is 204.
  const int32 key = ((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3);
  return system_colors()->index_map[key];
}

rgb_color ui_color(color_which which)
{
  switch (which) {
  case B_PANEL_BACKGROUND_COLOR:
  case B_MENU_BACKGROUND_COLOR:
  case B_CONTROL_BACKGROUND_COLOR:
    return make_color(216, 216, 216);
  case B_WINDOW_TAB_COLOR:
    return make_color(255, 203, 0);
  case B_KEYBOARD_NAVIGATION_COLOR:
    return make_color(0, 0, 229);
  case B_DESKTOP_COLOR:
    return make_color(51, 102, 152);
  case B_MENU_SELECTION_BACKGROUND_COLOR:
    return make_color(115, 120, 184);
  case B_MENU_SELECTED_ITEM_TEXT_COLOR:
    return make_color(255, 255, 255);
  case B_MENU_ITEM_TEXT_COLOR:
  case B_PANEL_TEXT_COLOR:
  case B_DOCUMENT_TEXT_COLOR:
  case B_CONTROL_TEXT_COLOR:
  case B_TOOL_TIP_TEXT_COLOR:
    return make_color(0, 0, 0);
  case B_DOCUMENT_BACKGROUND_COLOR:
  case B_SHINE_COLOR:
    return make_color(255, 255, 255);
  case B_CONTROL_BORDER_COLOR:
    return make_color(152, 152, 152);
  case B_CONTROL_HIGHLIGHT_COLOR:
    return make_color(102, 152, 203);
  case B_TOOL_TIP_BACKGROUND_COLOR:
    return make_color(255, 255, 208);
  case B_SHADOW_COLOR:
    return make_color(96, 96, 96);
  }
  // Values without a case above come out black.
  return make_color(0, 0, 0);
}
