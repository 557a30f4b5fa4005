#pragma once

// The pixels of a BBitmap and the Cairo surfaces over them.
//
// B_RGB32 pixels are a Cairo RGB24 surface itself. B_RGBA32 (straight alpha)
// and B_CMAP8 pixels are kept in the kit's own layout; drawing on them goes
// through a surface in Cairo's format, filled from the pixels for the area
// about to be drawn and written back for the area that changed, so writes
// through Bits() and drawing by views never lose each other's pixels.
//
// The pixels stay where they are for the bitmap's life, rows BytesPerRow
// apart with nothing between them; drawing the bitmap copies them.
//
// A surface of a scale above 1 is made for a scaled screen: views draw on
// it in its bounds' (logical) pixels, and it holds scale times as many
// pixels a side, the Cairo surfaces' device scale, so that text and shapes
// are drawn at the screen's resolution. Width, Height, Bits and BytesPerRow
// are those pixels.

#include <memory>
#include <vector>

#include <cairo.h>

#include "Canvas.h"
#include "InterfaceDefs.h"
#include "PixelMemory.h"
#include "Rect.h"

class BView;

class BitmapSurface final : public Canvas {
public:
  // Null, with *status B_BAD_VALUE for a colour space the kit does not know,
  // a size outside Cairo's limits or a scale outside 1 to 4, B_NO_MEMORY
  // when memory runs out.
  static std::unique_ptr<BitmapSurface> Create(const BRect& bounds, color_space space,
                                               status_t* status, float scale = 1);
  ~BitmapSurface() override;

  // The bytes of a row of width pixels in the kit's layout of space.
  static int32 RowBytes(color_space space, int32 width)
  {
    return space == B_CMAP8 ? (width + 3) & ~3 : width * 4;
  }

  uint8* Bits();
  int32 BitsLength() const;
  int32 BytesPerRow() const;
  BRect Bounds() const { return bounds; }
  // The logical pixels, (0, 0) at the top left, edges included.
  BRect Frame() const { return frame; }
  float Scale() const { return scale; }
  int32 Width() const { return width; }
  int32 Height() const { return height; }
  color_space ColorSpace() const { return space; }

  // A surface showing the pixels as they are now: opaque ignores alpha and
  // transparency, otherwise a translucent pixel is translucent. Valid until
  // the next call on this surface.
  cairo_surface_t* Source(bool opaque);

protected:
  cairo_surface_t* PrepareSurface(const Region& area) override;
  void SurfaceChanged(const BRect& changed) override;

private:
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  using CairoSurface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

  BitmapSurface(const BRect& bounds, const BRect& frame, float scale, color_space space,
                int32 width, int32 height);
  // The pixels and the surfaces over them, then their device scale.
  bool Allocate();
  bool AllocatePixels();
  // The pixels (inclusive) that logical area touches on the bitmap; invalid
  // when none.
  BRect Clip(const BRect& area) const;
  // Fills target from the kit's pixels in area; transparent index pixels
  // become transparent unless target has no alpha.
  void Expand(cairo_surface_t* target, const BRect& area);
  // Writes the drawing surface back into the kit's pixels in area.
  void Reduce(const BRect& area);

  BRect bounds;
  BRect frame;
  float scale;
  color_space space;
  int32 width;
  int32 height;
  int32 bytesPerRow = 0;
  PixelMemory memory;    // B_RGB32 only: the bitmap's own pixels
  CairoSurface pixels;   // B_RGB32 only: over memory
  std::vector<uint8> bytes;  // B_RGBA32 and B_CMAP8 pixels
  CairoSurface drawing;  // B_RGBA32: premultiplied ARGB32; B_CMAP8: RGB24
  CairoSurface opaqueView;   // B_RGBA32: RGB24 over bytes, alpha ignored
  CairoSurface translucent;  // B_CMAP8: ARGB32 with transparency
};
