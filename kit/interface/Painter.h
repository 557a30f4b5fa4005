#pragma once

// Draws on one Cairo image surface in kit coordinates: whole numbers name
// pixel centres, rectangles include their right and bottom edges, fills are
// not anti-aliased (a polygon fills a pixel when its centre is inside) and
// 1-pixel lines run between pixel centres. Every call takes a view's origin and clip
// in surface pixels and returns the surface pixels it may have changed
// (invalid when none). One thread at a time: the thread that holds the
// window or bitmap lock.
//
// A surface with a device scale (a window's frame on a scaled desktop) has
// that many device pixels per surface pixel: the kit's coordinates stay
// logical, the edges of rectangles, clips and lines across or down snap to
// whole device pixels, so that neighbours meet without a seam or a gap, a
// polygon fills the device pixels whose centres are inside, and text and
// bitmaps are drawn at the device's resolution, a bitmap's pixels each
// taking the device pixels nearest to it.

#include <vector>

#include <cairo.h>
#include <pango/pango.h>

#include "DrawState.h"
#include "Font.h"
#include "InterfaceDefs.h"
#include "Point.h"
#include "Rect.h"
#include "Region.h"

class BitmapSurface;

class Painter {
public:
  explicit Painter(cairo_surface_t* target);
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  ~Painter();

  // Later calls draw with the view's (0, 0) at origin and only inside clip,
  // both in whole surface pixels.
  void SetClip(BPoint origin, const Region& clip);

  BRect FillRect(const BRect& rect, const DrawState& state, const pattern& fill);
  BRect StrokeRect(const BRect& rect, const DrawState& state, const pattern& fill);
  BRect StrokeLine(BPoint from, BPoint to, const DrawState& state, const pattern& fill);
  BRect FillPolygon(const BPoint* points, int32 count, const DrawState& state,
                    const pattern& fill);
  // Draws length bytes of text (all of it when negative) with the pen on the
  // baseline at start; *advance receives the string's width.
  BRect DrawString(const char* text, int32 length, BPoint start, const BFont& font,
                   const DrawState& state, float* advance);
  // Draws the pixels source of the bitmap (in its bounds' coordinates) into
  // destination, scaled to fit.
  BRect DrawBitmap(BitmapSurface& bitmap, const BRect& source, const BRect& destination,
                   const DrawState& state);

private:
  // The device pixel edge nearest to a surface coordinate, in surface
  // coordinates; the same coordinate at a scale of 1.
  double Snapped(double surface) const;
  // The same for a coordinate of the view being drawn (its pixel centres at
  // whole numbers).
  double SnappedX(double x) const;
  double SnappedY(double y) const;
  // Adds the rectangle between the view coordinates given, its edges snapped.
  void AddRectangle(double left, double top, double right, double bottom);
  // Copy mode's text, laid out from (x, y): the pixels the glyphs touch
  // (within box, surface pixels) take the low colour, then the glyphs are
  // blended onto it in the high colour.
  void ShowOnLowColor(PangoLayout* layout, double x, double y, const BRect& box,
                      const DrawState& state);
  // Sets operator and source for a fill; false when it would draw nothing.
  bool UseFill(const DrawState& state, const pattern& fill);
  // The changed pixels for a user-space box, clipped.
  BRect Touched(double left, double top, double right, double bottom) const;
  // The word a solid fill stores in every pixel it covers, when the fill
  // replaces pixels outright (no blending, no pattern); false otherwise.
  bool StoredPixel(const DrawState& state, const pattern& fill, uint32* pixel) const;
  // Writes the spans straight into the surface memory, clipped.
  void StoreSpans(uint32 pixel);
  // Stores a polygon whose edges each stay within one column into the rows
  // and columns given (view pixels): the pixels the row scan would fill.
  // Returns the changed surface pixels.
  BRect FillNarrow(double firstRow, double lastRow, double firstColumn, double lastColumn,
                   uint32 pixel);

  // Copies the pixels source of the bitmap (its surface pixels, in the
  // bitmap's bounds) unscaled into destination, clipped, when that stores
  // exactly what Cairo would; false, with nothing drawn, otherwise.
  bool CopyPixels(cairo_surface_t* pixels, const BRect& bounds, const BRect& source,
                  const BRect& destination);

  cairo_t* cr;
  bool opaqueTarget;
  double scale = 1; // device pixels per surface pixel
  // Scratch for FillPolygon, kept so that a fill does not allocate.
  struct Edge {
    double top, bottom; // top < bottom
    double x;           // at top
    double slope;       // x per y
  };
  std::vector<Edge> edges;
  // Where edge crosses row y; the row scan's pixels depend on it exactly.
  static double Crossing(const Edge& edge, double y) { return edge.x + (y - edge.top) * edge.slope; }
  std::vector<const Edge*> active;
  // Scratch for CopyPixels at a device scale: the bitmap column each device
  // column of a rectangle shows.
  std::vector<int32> deviceColumns;
  std::vector<double> crossings;
  struct Span {
    int32 y, from, to; // view pixels, inclusive
  };
  std::vector<Span> spans;
  // Scratch for FillNarrow: each row's marks, a bit a column, rows after
  // rows; the current row's crossings and columns inside; the columns inside
  // on any row.
  std::vector<uint64> rowMarks;
  std::vector<uint64> rowCrossings;
  std::vector<uint64> columnBits;
  std::vector<uint64> usedColumns;
  struct ClipBox {
    int32 left, top, right, bottom; // inclusive; rows on the surface, columns as bits
  };
  std::vector<ClipBox> clipBoxes; // clipRects on the surface
  BPoint origin;
  BRect clipFrame;
  std::vector<BRect> clipRects; // surface pixels
};
