#pragma once

// Something views draw on: a window's backing store or a bitmap. Drawing is
// bracketed so that a canvas whose pixels are not in Cairo's own format can
// convert them on the way in and out, and a window can record its damage.

#include <memory>

#include <cairo.h>

#include "Painter.h"
#include "Rect.h"

class Canvas {
public:
  Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  virtual ~Canvas();

  // The painter to draw area (canvas pixels, inclusive) with; null when the
  // canvas has no pixels. A painter returned is followed by one EndDrawing.
  Painter* BeginDrawing(const BRect& area);
  // changed (canvas pixels, inclusive; may be invalid) holds everything the
  // drawing may have changed.
  void EndDrawing(const BRect& changed) { SurfaceChanged(changed); }

protected:
  // The surface to draw area on, its pixels up to date; null when there are none.
  virtual cairo_surface_t* PrepareSurface(const BRect& area) = 0;
  virtual void SurfaceChanged(const BRect& changed) = 0;
  // Drops the painter; a canvas calls this before it destroys its surface.
  void ForgetSurface();

private:
  std::unique_ptr<Painter> painter; // draws on painterSurface
  cairo_surface_t* painterSurface = nullptr;
};
