/*
 * Keeps one painter across drawing calls and replaces it when PrepareSurface returns a different
 * surface.
 */
#include "Canvas.h"

Canvas::~Canvas() = default;

Painter* Canvas::BeginDrawing(const Region& area)
{
  cairo_surface_t* surface = PrepareSurface(area);
  if (surface == nullptr)
    return nullptr;
  if (surface != painterSurface) {
    painter = std::make_unique<Painter>(surface);
    painterSurface = surface;
  }
  return painter.get();
}

void Canvas::ForgetSurface()
{
  // Surfaces are compared by address, so a new one at a freed address would otherwise get the old
  // painter.
  painter.reset();
  painterSurface = nullptr;
}
