#pragma once

// The pixels of a BBitmap and the Cairo surfaces over them.
//
// B_RGB32 pixels are a Cairo RGB24 surface itself. B_RGBA32 (straight alpha)
// and B_CMAP8 pixels are kept in the kit's own layout; drawing on them goes
// through a surface in Cairo's format, filled from the pixels for the area
// about to be drawn and written back for the area that changed, so writes
// through Bits() and drawing by views never lose each other's pixels.
//
// A B_RGB32 bitmap shown in a window may live in the window's frame (Place):
// the part the window shows is the frame's pixels there, the rest is kept
// here and swapped into the frame only while the bitmap is exposed (written
// through Bits() or drawn on), so that the frame holds the whole bitmap in
// the bitmap's layout, rows the frame's BytesPerRow apart.

#include <memory>
#include <vector>

#include <cairo.h>

#include "BitmapHost.h"
#include "Canvas.h"
#include "InterfaceDefs.h"
#include "Rect.h"

class BView;

class BitmapSurface final : public Canvas {
public:
  // Null, with *status B_BAD_VALUE for a colour space the kit does not know
  // or a size outside Cairo's limits, B_NO_MEMORY when memory runs out.
  static std::unique_ptr<BitmapSurface> Create(const BRect& bounds, color_space space,
                                               status_t* status);
  ~BitmapSurface() override;

  // While the bitmap lives in a window's frame, its rows are the frame's:
  // BytesPerRow apart, with the window's other pixels between them, and
  // BitsLength reaches from the first pixel to the last.
  uint8* Bits();
  int32 BitsLength() const;
  int32 BytesPerRow() const;
  BRect Bounds() const { return bounds; }
  int32 Width() const { return width; }
  int32 Height() const { return height; }
  color_space ColorSpace() const { return space; }

  // A surface showing the pixels as they are now: opaque ignores alpha and
  // transparency, otherwise a translucent pixel is translucent. Valid until
  // the next call on this surface.
  cairo_surface_t* Source(bool opaque);

  // Living in a window's frame. The bitmap's pixel (0, 0) at byte offset of
  // host's frame, rows stride apart, frameBytes in all; shown (bitmap
  // pixels, inclusive) is the part the window shows, which already holds
  // the bitmap's pixels, drawn there by view. The rest of the bitmap, which
  // the window does not show, stays here and is swapped into the frame
  // while the bitmap is exposed. False, changing nothing, when the frame
  // cannot hold it.
  // generation is the host's tree generation at the time (Canvas::Generation).
  bool Place(BitmapHost* host, int32 offset, int32 stride, int64 frameBytes, const BRect& shown,
             const BView* view, uint32 generation);
  bool IsPlacedAt(const BitmapHost* host, int32 offset, const BRect& shown) const;
  bool IsPlacedIn(const BitmapHost* host) const;
  // The window's pixels that show the bitmap; invalid when it is not placed.
  BRect ShownOnFrame() const;
  const BView* ShownBy() const;
  uint32 PlacedGeneration() const;
  // Host. Swaps the frame's own pixels back under the hidden part.
  void Cover();
  // Takes the pixels back into the bitmap's own memory: the bitmap no
  // longer lives in the frame.
  void TakeBack();

protected:
  cairo_surface_t* PrepareSurface(const Region& area) override;
  void SurfaceChanged(const BRect& changed) override;

private:
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  using CairoSurface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

  // The pixels of the bitmap that the window does not show, along rows.
  struct Run {
    int32 x, y, count;
  };
  struct Placement {
    BitmapHost* host;
    const BView* view;
    int32 offset;
    int32 stride;
    uint32 generation;
    BRect shown;   // bitmap pixels
    BRect onFrame; // the same on the frame
    std::vector<Run> hidden;
    std::vector<uint32> under; // the frame's pixels under hidden, while exposed
    CairoSurface alias;        // over the frame at the bitmap
    bool exposed = false;
  };

  BitmapSurface(const BRect& bounds, color_space space, int32 width, int32 height);
  bool Allocate();
  // Swaps the hidden part into the frame; the frame, or null (and the
  // bitmap placed no longer) when it cannot.
  uint8* Expose();
  // Forgets the placement; the caller has covered the frame.
  void Leave();
  uint32* OwnPixel(int32 x, int32 y);
  // Pixels (inclusive) of area that lie on the bitmap; invalid when none.
  BRect Clip(const BRect& area) const;
  // Fills target from the kit's pixels in area; transparent index pixels
  // become transparent unless target has no alpha.
  void Expand(cairo_surface_t* target, const BRect& area);
  // Writes the drawing surface back into the kit's pixels in area.
  void Reduce(const BRect& area);

  BRect bounds;
  color_space space;
  int32 width;
  int32 height;
  int32 bytesPerRow = 0;
  CairoSurface pixels;   // B_RGB32 only: the bitmap's own pixels
  std::vector<uint8> bytes;  // B_RGBA32 and B_CMAP8 pixels
  CairoSurface drawing;  // B_RGBA32: premultiplied ARGB32; B_CMAP8: RGB24
  CairoSurface opaqueView;   // B_RGBA32: RGB24 over bytes, alpha ignored
  CairoSurface translucent;  // B_CMAP8: ARGB32 with transparency
  std::unique_ptr<Placement> placement; // B_RGB32 only, while in a window's frame
};
