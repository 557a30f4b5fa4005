#pragma once

// What a tree of views belongs to and draws on: a window's backing store or
// a bitmap. Drawing is bracketed so that a canvas whose pixels are not in
// Cairo's own format can convert them on the way in and out, and a window
// can record its damage. The other hooks let a window follow its views; a
// bitmap ignores them.

#include <memory>

#include <cairo.h>

#include "Painter.h"
#include "Point.h"
#include "Rect.h"
#include "ServerPort.h"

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

  // A view joined or is leaving the tree (called for each view of a subtree).
  virtual void ViewAttached(BView* /*view*/) {}
  virtual void ViewDetached(BView* /*view*/) {}
  // area (canvas pixels) needs an update.
  virtual void Invalidate(const BRect& /*area*/) {}
  // What was drawn should reach the screen now.
  virtual void Flush() {}
  // view asks for every pointer event until the buttons are released.
  virtual void SetMouseTarget(BView* /*view*/) {}
  // The view that gets the keys.
  virtual void SetFocus(BView* /*view*/) {}
  virtual BView* Focus() const { return nullptr; }
  // Where the canvas's (0, 0) lies on the screen.
  virtual BPoint ScreenOrigin() const { return B_ORIGIN; }
  // Drags offer out of the window while its press lasts; a bitmap's views
  // drag nothing.
  virtual void StartDrag(DragOffer /*offer*/, DragSaved /*saved*/) {}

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
