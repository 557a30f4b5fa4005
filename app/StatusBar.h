#pragma once

// The bar along the bottom of the main window: one line of text in a box
// whose border shows only its top line.

#include <Box.h>

class BStringView;

class StatusBar : public BBox {
public:
  // Lies along the bottom edge of frame (the window's bounds), as high as
  // the plain font needs, and one pixel past frame's left, right and bottom
  // edges so that only the top line of the border is seen.
  StatusBar(BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags);
  // The text view goes with the box, as every child does.
  ~StatusBar() override;

  const char* Text() const;
  virtual void SetText(const char* text);

  // The box's border, less the inner line of its groove on the left, right
  // and bottom: one pixel past the window's edges hides only the outer one.
  void Draw(BRect updateRect) override;

private:
  BStringView* stringView; // a child of the box
};
