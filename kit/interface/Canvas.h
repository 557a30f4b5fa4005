#pragma once

// What a tree of views belongs to and draws on: a window's backing store or
// a bitmap. Drawing is bracketed so that a canvas whose pixels are not in
// Cairo's own format can convert them on the way in and out, and a window
// can record its damage and ask for updates; a bitmap ignores those.

#include <memory>

#include <cairo.h>

#include "Painter.h"
#include "Point.h"
#include "Rect.h"

class BView;
class Region;

class Canvas {
public:
  Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  virtual ~Canvas();

  // The painter to draw area (canvas pixels) with; null when the canvas has
  // no pixels. A painter returned is followed by one EndDrawing.
  Painter* BeginDrawing(const Region& area);
  // changed (canvas pixels, inclusive; may be invalid) holds everything the
  // drawing may have changed.
  void EndDrawing(const BRect& changed) { SurfaceChanged(changed); }

  // Views cache their clips; any change of the tree or of a frame makes
  // them all stale.
  void TreeChanged() { ++generation; }
  uint32 Generation() const { return generation; }

  // While an update draws, the canvas pixels it may touch; invalid otherwise.
  BRect UpdateArea() const { return updateArea; }
  void SetUpdateArea(const BRect& area) { updateArea = area; }

  // area (canvas pixels) needs an update.
  virtual void Invalidate(const BRect& /*area*/) {}
  // What was drawn should reach the screen now.
  virtual void Flush() {}

protected:
  // The surface to draw area on, its pixels up to date; null when there are none.
  virtual cairo_surface_t* PrepareSurface(const Region& area) = 0;
  virtual void SurfaceChanged(const BRect& changed) = 0;
  // Drops the painter; a canvas calls this before it destroys its surface.
  void ForgetSurface();

private:
  std::unique_ptr<Painter> painter; // draws on painterSurface
  cairo_surface_t* painterSurface = nullptr;
  uint32 generation = 1;
  BRect updateArea;
};
