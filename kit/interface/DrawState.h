#pragma once

// The drawing settings of a view that every drawing call reads.

#include "GraphicsDefs.h"
#include "InterfaceDefs.h"

struct DrawState {
  rgb_color highColor = make_color(0, 0, 0);
  rgb_color lowColor = make_color(255, 255, 255);
  drawing_mode drawingMode = B_OP_COPY;
  source_alpha sourceAlpha = B_PIXEL_ALPHA;
  alpha_function alphaFunction = B_ALPHA_OVERLAY;
  float penSize = 1;
};
