#pragma once

// How the kit's controls, menus and alerts draw their edges: the classic
// grey desktop's bevels, lit from the top left. One place, so that boxes,
// buttons, menus and alerts agree.

#include "GraphicsDefs.h"
#include "Rect.h"

class BView;

class ControlLook {
public:
  // The edges of a surface of colour base: lit and shaded.
  static rgb_color Light(rgb_color base);
  static rgb_color Dark(rgb_color base);
  // base darkened by factor (0 keeps it, 1 makes it black).
  static rgb_color Darken(rgb_color base, float factor);

  // A one-pixel edge along rect's sides, in the view's coordinates: raised
  // is lit on top and left, shaded on bottom and right; sunken the reverse.
  static void DrawBevel(BView* view, BRect rect, rgb_color base, bool raised);
  // Gives view its parent's view colour, as view and low colour, so that
  // it sits on its parent seamlessly; a transparent parent changes nothing.
  static void AdoptParentColor(BView* view);

  // An etched line around rect, two pixels wide: shaded, then lit inside.
  static void DrawGroove(BView* view, BRect rect, rgb_color base);
};
