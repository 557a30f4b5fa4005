#pragma once

// A panel: a rectangle in the panel colour with an edge, that holds other
// views.

#include "View.h"

enum border_style : int32 {
  B_PLAIN_BORDER, // a raised one-pixel bevel: lit top and left, shaded bottom and right
  B_FANCY_BORDER, // an etched line two pixels wide
  B_NO_BORDER,
};

class BBox : public BView {
public:
  BBox(BRect frame, const char* name = nullptr, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
       uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
       border_style border = B_FANCY_BORDER);
  ~BBox() override;

  void SetBorder(border_style newBorder);
  border_style Border() const { return border; }

  void Draw(BRect updateRect) override;

private:
  border_style border;
};
