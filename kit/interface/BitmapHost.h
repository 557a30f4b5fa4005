#pragma once

#include "SupportDefs.h"

class BitmapSurface;

// A window's frame that a B_RGB32 bitmap shown in it unscaled can live in,
// so that showing it again is no copy (WindowCanvas). One bitmap at a time
// has its hidden pixels swapped into the frame; the host covers it again
// before anything else draws on or presents the frame.
class BitmapHost {
public:
  // The frame's pixels, being drawn, with bitmap the one exposed in it:
  // another one exposed is covered first. Null when the frame has none, or
  // when the host has taken the bitmap back because its place is stale.
  virtual uint8* ExposeBitmap(BitmapSurface* bitmap) = 0;
  // The frame's pixels as they are, for reading and for covering.
  virtual uint8* FramePixels() = 0;
  // bitmap lives in the frame no longer.
  virtual void BitmapLeft(BitmapSurface* bitmap) = 0;

protected:
  ~BitmapHost() = default;
};
