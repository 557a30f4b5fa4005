#pragma once

// The screen the windows are shown on. There is one: the X screen the
// display opened on, as it was when it opened. The display opens when the
// application runs (BApplication::Run), so before that there is no screen
// to tell of.

#include "Rect.h"

class BWindow;

class BScreen {
public:
  // The screen of window; with one screen, any window (or none) gives it.
  explicit BScreen(BWindow* window = nullptr);

  // Whether there is a screen: false before the display opened.
  bool IsValid() const { return frame.IsValid(); }
  // In screen coordinates, edges included: 0, 0, 1279, 799 for a screen of
  // 1280 by 800 pixels. Invalid while IsValid is false.
  BRect Frame() const { return frame; }
  // The desktop's scale when this was made: device pixels a side for each
  // logical pixel, the scale a bitmap for the screen is made at. 1 while
  // IsValid is false.
  float Scale() const { return scale; }

private:
  BRect frame;
  float scale;
};
