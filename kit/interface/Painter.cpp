#include "Painter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "BitmapSurface.h"
#include "FontEngine.h"
#include "ServerPort.h"

namespace {

// Cairo keeps coordinates in 24.8 fixed point and its rasteriser multiplies
// them; anything beyond Cairo's largest surface is clamped to it.
constexpr double kCoordinateLimit = 1 << 15;

double Limit(float value)
{
  return std::clamp(static_cast<double>(value), -kCoordinateLimit, kCoordinateLimit);
}

bool IsFinite(BPoint p)
{
  return std::isfinite(p.x) && std::isfinite(p.y);
}

bool IsFinite(const BRect& r)
{
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
         std::isfinite(r.bottom);
}

bool IsWhole(float value)
{
  return value == std::floor(value);
}

bool IsUniform(const pattern& fill, uint8 bits)
{
  return std::all_of(std::begin(fill.data), std::end(fill.data),
                     [bits](uint8 row) { return row == bits; });
}

// Inclusive prefix parity: bit i of the result is the parity of bits 0..i.
uint64 PrefixParity(uint64 bits)
{
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

// Four pixels side by side, which the compiler keeps in vector registers.
using Pixels4 = uint32 __attribute__((vector_size(16)));

// Stores pixel at row[x] for each set bit x - base of word, for x in
// from..to (inclusive, within the word's 64 pixels), four pixels at a time
// and without a branch per run: a ragged curve breaks a row into runs of a
// few pixels each, whose lengths no branch predictor guesses.
void BlendBits(uint32* row, uint64 word, int32 base, int32 from, int32 to, uint32 pixel)
{
  const Pixels4 select = {1, 2, 4, 8};
  const Pixels4 fill = {pixel, pixel, pixel, pixel};
  int32 x = from;
  for (; x + 3 <= to; x += 4) {
    const auto nibble = static_cast<uint32>(word >> (x - base)) & 15;
    const Pixels4 mask = std::bit_cast<Pixels4>((Pixels4{nibble, nibble, nibble, nibble} & select) == select);
    Pixels4 old;
    std::memcpy(&old, row + x, sizeof old);
    old ^= (old ^ fill) & mask;
    std::memcpy(row + x, &old, sizeof old);
  }
  for (; x <= to; ++x)
    if (((word >> (x - base)) & 1) != 0)
      row[x] = pixel;
}

// Stores pixel at row[x] for each set bit x of bits, for x in from..to
// (inclusive), bit 0 the lowest of the first word. Whole words of ones are
// joined into one run and stored by wmemset.
void StoreBits(uint32* row, const uint64* bits, int32 from, int32 to, uint32 pixel)
{
  int32 run = -1; // the start of a run of whole words of ones
  const auto endRun = [&](int32 end) {
    if (run < 0)
      return;
    // wchar_t is a 32-bit word here, and glibc's wmemset is the fastest
    // way to repeat one.
    static_assert(sizeof(wchar_t) == sizeof(uint32));
    std::wmemset(reinterpret_cast<wchar_t*>(row + run), static_cast<wchar_t>(pixel),
                 static_cast<std::size_t>(end - run));
    run = -1;
  };
  for (int32 w = from / 64; w <= to / 64; ++w) {
    const int32 base = w * 64;
    const int32 low = std::max(from, base), high = std::min(to, base + 63);
    const uint64 range = (~uint64{0} << (low - base)) & (~uint64{0} >> (base + 63 - high));
    const uint64 word = bits[w] & range;
    if (word == range) {
      if (run < 0)
        run = low;
      continue;
    }
    endRun(low);
    if (word == 0)
      continue;
    // A word of a smooth curve holds a run or two, stored as such: it starts
    // or ends a run at most four times.
    uint64 changes = word ^ (word << 1);
    for (int k = 0; k < 4; ++k)
      changes &= changes - 1;
    if (changes != 0) {
      BlendBits(row, word, base, low, high, pixel);
      continue;
    }
    const Pixels4 fill = {pixel, pixel, pixel, pixel};
    for (uint64 rest = word; rest != 0;) {
      const int32 start = std::countr_zero(rest);
      const int32 end = start + std::countr_one(rest >> start);
      rest &= end < 64 ? ~uint64{0} << end : 0;
      if (end - start < 4) {
        for (int32 x = base + start; x < base + end; ++x)
          row[x] = pixel;
        continue;
      }
      // Four at a time, the last four overlapping the ones before.
      for (int32 x = base + start; x < base + end - 4; x += 4)
        std::memcpy(row + x, &fill, sizeof fill);
      std::memcpy(row + base + end - 4, &fill, sizeof fill);
    }
  }
  endRun(to + 1);
}

uint32 Premultiplied(rgb_color c)
{
  const auto scale = [&c](uint8 v) { return static_cast<uint32>((v * c.alpha + 127) / 255); };
  return (static_cast<uint32>(c.alpha) << 24) | (scale(c.red) << 16) | (scale(c.green) << 8) |
         scale(c.blue);
}

void SetColor(cairo_t* cr, rgb_color c)
{
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

} // namespace

Painter::Painter(cairo_surface_t* target)
    : cr(cairo_create(target)),
      opaqueTarget(cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24)
{
  double scaleY = 1;
  cairo_surface_get_device_scale(target, &scale, &scaleY);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

Painter::~Painter()
{
  cairo_destroy(cr);
}

void Painter::SetClip(BPoint newOrigin, const Region& clip)
{
  origin = newOrigin;
  clipFrame = clip.Frame();
  clipRects = clip.Rects();
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  for (const BRect& r : clip.Rects()) {
    const double left = Snapped(r.left), top = Snapped(r.top);
    cairo_rectangle(cr, left, top, Snapped(r.right + 1) - left, Snapped(r.bottom + 1) - top);
  }
  cairo_clip(cr);
  // Pixel (x, y) of the view has its centre at (x, y).
  cairo_translate(cr, origin.x + 0.5, origin.y + 0.5);
}

double Painter::Snapped(double surface) const
{
  // The nearest device pixel edge, a tie going up and left, as a fill
  // without anti-aliasing picks pixel centres at a scale of 1.
  return DeviceSide(surface, scale) / scale;
}

double Painter::SnappedX(double x) const
{
  const double shift = origin.x + 0.5;
  return Snapped(x + shift) - shift;
}

double Painter::SnappedY(double y) const
{
  const double shift = origin.y + 0.5;
  return Snapped(y + shift) - shift;
}

void Painter::AddRectangle(double left, double top, double right, double bottom)
{
  left = SnappedX(left);
  top = SnappedY(top);
  cairo_rectangle(cr, left, top, SnappedX(right) - left, SnappedY(bottom) - top);
}

BRect Painter::Touched(double left, double top, double right, double bottom) const
{
  const double dx = origin.x + 0.5, dy = origin.y + 0.5;
  const BRect box(static_cast<float>(std::floor(left + dx)), static_cast<float>(std::floor(top + dy)),
                  static_cast<float>(std::ceil(right + dx) - 1),
                  static_cast<float>(std::ceil(bottom + dy) - 1));
  return box & clipFrame;
}

bool Painter::UseFill(const DrawState& state, const pattern& fill)
{
  const bool solidHigh = IsUniform(fill, 0xff);
  const bool solidLow = IsUniform(fill, 0x00);
  rgb_color high = state.highColor;
  rgb_color low = state.lowColor;
  switch (state.drawingMode) {
  case B_OP_COPY:
    // Colours replace what is there, alpha included where the target keeps
    // one; a target without alpha shows the colour itself.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (opaqueTarget)
      high.alpha = low.alpha = 255;
    break;
  case B_OP_OVER:
    // The low colour's pixels of the pattern are left out.
    if (solidLow)
      return false;
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    high.alpha = 255;
    low.alpha = 0;
    break;
  case B_OP_ALPHA:
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (state.sourceAlpha == B_CONSTANT_ALPHA)
      low.alpha = high.alpha;
    break;
  }

  if (solidHigh || solidLow) {
    SetColor(cr, solidHigh ? high : low);
    return true;
  }
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    return false;
  }
  const uint32 highPixel = Premultiplied(high), lowPixel = Premultiplied(low);
  uint8* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<uint32*>(data + y * stride);
    for (int x = 0; x < 8; ++x)
      row[x] = (fill.data[y] & (0x80 >> x)) != 0 ? highPixel : lowPixel;
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
  // The pattern's pixel (0, 0) lies on the view's pixel (0, 0).
  cairo_matrix_t matrix;
  cairo_matrix_init_translate(&matrix, 0.5, 0.5);
  cairo_pattern_set_matrix(source, &matrix);
  cairo_set_source(cr, source);
  cairo_pattern_destroy(source);
  cairo_surface_destroy(tile);
  return true;
}

BRect Painter::FillRect(const BRect& rect, const DrawState& state, const pattern& fill)
{
  if (!rect.IsValid() || !IsFinite(rect) || !UseFill(state, fill))
    return BRect();
  const double left = Limit(rect.left) - 0.5, top = Limit(rect.top) - 0.5;
  const double right = Limit(rect.right) + 0.5, bottom = Limit(rect.bottom) + 0.5;
  cairo_new_path(cr);
  AddRectangle(left, top, right, bottom);
  cairo_fill(cr);
  return Touched(left, top, right, bottom);
}

BRect Painter::StrokeRect(const BRect& rect, const DrawState& state, const pattern& fill)
{
  if (!rect.IsValid() || !IsFinite(rect))
    return BRect();
  if (state.penSize > 1) {
    if (!UseFill(state, fill))
      return BRect();
    const double half = state.penSize / 2.0;
    cairo_new_path(cr);
    cairo_rectangle(cr, Limit(rect.left), Limit(rect.top), Limit(rect.right) - Limit(rect.left),
                    Limit(rect.bottom) - Limit(rect.top));
    cairo_set_line_width(cr, state.penSize);
    cairo_stroke(cr);
    return Touched(Limit(rect.left) - half, Limit(rect.top) - half, Limit(rect.right) + half,
                   Limit(rect.bottom) + half);
  }
  if (rect.right - rect.left < 2 || rect.bottom - rect.top < 2)
    return FillRect(rect, state, fill);
  if (!UseFill(state, fill))
    return BRect();
  // Four strips that do not overlap, so that a translucent colour blends once
  // per pixel.
  const double left = Limit(rect.left) - 0.5, top = Limit(rect.top) - 0.5;
  const double right = Limit(rect.right) + 0.5, bottom = Limit(rect.bottom) + 0.5;
  cairo_new_path(cr);
  AddRectangle(left, top, right, top + 1);
  AddRectangle(left, bottom - 1, right, bottom);
  AddRectangle(left, top + 1, left + 1, bottom - 1);
  AddRectangle(right - 1, top + 1, right, bottom - 1);
  cairo_fill(cr);
  return Touched(left, top, right, bottom);
}

BRect Painter::StrokeLine(BPoint from, BPoint to, const DrawState& state, const pattern& fill)
{
  if (!IsFinite(from) || !IsFinite(to))
    return BRect();
  const double width = std::max(1.0f, state.penSize);
  if (from == to) {
    const double half = std::floor(width / 2);
    return FillRect(BRect(from.x - half, from.y - half, from.x - half + width - 1,
                          from.y - half + width - 1),
                    state, fill);
  }
  // Across or down a whole number of pixels in one pixel's width: the pixels
  // between, which at a device scale snap like a rectangle's.
  if (width == 1 && (from.x == to.x || from.y == to.y) && IsWhole(from.x) &&
      IsWhole(from.y) && IsWhole(to.x) && IsWhole(to.y))
    return FillRect(BRect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
                          std::max(from.y, to.y)),
                    state, fill);
  if (!UseFill(state, fill))
    return BRect();
  cairo_new_path(cr);
  cairo_move_to(cr, Limit(from.x), Limit(from.y));
  cairo_line_to(cr, Limit(to.x), Limit(to.y));
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
  // Square caps reach half the width past each end, in any direction.
  const double reach = width * 0.71 + 1;
  return Touched(std::min(Limit(from.x), Limit(to.x)) - reach,
                 std::min(Limit(from.y), Limit(to.y)) - reach,
                 std::max(Limit(from.x), Limit(to.x)) + reach,
                 std::max(Limit(from.y), Limit(to.y)) + reach);
}

BRect Painter::FillPolygon(const BPoint* points, int32 count, const DrawState& state,
                           const pattern& fill)
{
  if (points == nullptr || count < 3)
    return BRect();
  if (!std::all_of(points, points + count, [](BPoint p) { return IsFinite(p); }))
    return BRect();
  if (!clipFrame.IsValid() || !UseFill(state, fill))
    return BRect();

  // Cairo's own rasteriser without anti-aliasing misplaces pixels near
  // concave corners, so the polygon is scanned here, one pixel row at a time,
  // and handed to Cairo as whole-pixel spans. A centre exactly on a left or
  // top edge is inside, on a right or bottom edge outside; even-odd rule.
  //
  // At a device scale the rows and columns scanned are the device's, so that
  // edges are as fine as its pixels: the points are taken to the device's
  // pixel coordinates (centres at whole numbers), the view's origin with them.
  const bool device = scale != 1;
  const auto onDevice = [&](BPoint p) {
    p = BPoint(Limit(p.x), Limit(p.y));
    if (!device)
      return p;
    return BPoint(static_cast<float>((p.x + origin.x + 0.5) * scale - 0.5),
                  static_cast<float>((p.y + origin.y + 0.5) * scale - 0.5));
  };
  edges.clear();
  // Whether every edge stays within one column between whole x coordinates.
  bool narrow = IsWhole(origin.x) && IsWhole(origin.y);
  for (int32 i = 0, j = count - 1; i < count; j = i++) {
    BPoint a = onDevice(points[j]), b = onDevice(points[i]);
    if (a.y == b.y)
      continue;
    if (a.y > b.y)
      std::swap(a, b);
    narrow = narrow && IsWhole(a.x) && IsWhole(b.x) && std::abs(a.x - b.x) <= 1;
    const double slope = (double{b.x} - a.x) / (double{b.y} - a.y);
    edges.push_back({a.y, b.y, a.x, slope});
  }
  double top = kCoordinateLimit, bottom = -kCoordinateLimit;
  for (const Edge& e : edges) {
    top = std::min(top, e.top);
    bottom = std::max(bottom, e.bottom);
  }
  // The clip's first and last rows and columns, in the scan's pixels.
  const BRect scanned = device ? DeviceRect(clipFrame, static_cast<float>(scale))
                               : clipFrame.OffsetByCopy(-origin.x, -origin.y);
  const double firstRow = std::max(std::ceil(top), double{scanned.top});
  const double lastRow = std::min(std::ceil(bottom) - 1, double{scanned.bottom});
  const double firstColumn = scanned.left, lastColumn = scanned.right;
  if (uint32 pixel; narrow && StoredPixel(state, fill, &pixel))
    return FillNarrow(firstRow, lastRow, firstColumn, lastColumn, pixel);

  // Edges that reach the current row, added in order of their tops and
  // dropped once the row passes their bottoms.
  std::sort(edges.begin(), edges.end(),
            [](const Edge& l, const Edge& r) { return l.top < r.top; });
  active.clear();
  spans.clear();
  std::size_t next = 0;
  BRect touched;
  for (double y = firstRow; y <= lastRow; ++y) {
    while (next < edges.size() && edges[next].top <= y)
      active.push_back(&edges[next++]);
    std::erase_if(active, [y](const Edge* e) { return e->bottom <= y; });
    crossings.clear();
    for (const Edge* e : active)
      crossings.push_back(Crossing(*e, y));
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const double from = std::max(std::ceil(crossings[k]), firstColumn);
      const double to = std::min(std::ceil(crossings[k + 1]) - 1, lastColumn);
      if (from > to)
        continue;
      spans.push_back({static_cast<int32>(y), static_cast<int32>(from), static_cast<int32>(to)});
      touched = touched | BRect(from, y, to, y);
    }
  }
  if (!touched.IsValid())
    return BRect();

  if (device) {
    // Device pixel x spans x / scale to (x + 1) / scale of the surface.
    const double shiftX = origin.x + 0.5, shiftY = origin.y + 0.5;
    cairo_new_path(cr);
    for (const Span& span : spans)
      cairo_rectangle(cr, span.from / scale - shiftX, span.y / scale - shiftY,
                      (span.to + 1 - span.from) / scale, 1 / scale);
    cairo_fill(cr);
    return BRect(std::floor(touched.left / scale), std::floor(touched.top / scale),
                 std::ceil((touched.right + 1) / scale) - 1,
                 std::ceil((touched.bottom + 1) / scale) - 1) &
           clipFrame;
  }
  // A solid fill that replaces pixels (the chart's case) is stored word by
  // word; Cairo's span filling costs several times as much.
  if (uint32 pixel; StoredPixel(state, fill, &pixel)) {
    StoreSpans(pixel);
  } else {
    cairo_new_path(cr);
    for (const Span& span : spans)
      cairo_rectangle(cr, span.from - 0.5, span.y - 0.5, span.to - span.from + 1, 1);
    cairo_fill(cr);
  }
  return touched.OffsetByCopy(origin.x, origin.y) & clipFrame;
}

// A row's pixels from column c on are inside when an odd number of edges
// cross the row at or left of c, an edge at ceil(Crossing). An edge between
// whole x coordinates one column apart crosses every row it spans in the
// same column, its right one, except perhaps its first and last rows, where
// the crossing may round onto the left column; those two are computed as
// the row scan computes them, the rows between lie at least 1 / 65536 of a
// column (the coordinate limit) inside. So each edge crosses three runs of
// rows at one column each, marked where each run starts and after it ends:
// a row's crossings are the marks of the rows above it and its own, and its
// columns inside the prefix parity of its crossings. That is the row scan's
// pixels exactly, at a cost that follows the edges and the rows rather than
// the crossings of a ragged curve with every row, and without a branch that
// depends on the curve.
BRect Painter::FillNarrow(double firstRow, double lastRow, double firstColumn, double lastColumn,
                          uint32 pixel)
{
  if (firstRow > lastRow || firstColumn > lastColumn)
    return BRect();
  const auto rows = static_cast<int32>(lastRow - firstRow) + 1;
  const auto columns = static_cast<int32>(lastColumn - firstColumn) + 1;
  // One column more, where crossings right of the last one are marked.
  const auto columnWords = static_cast<std::size_t>(columns / 64 + 1);

  // A row more, where runs that end on the last row are marked after it.
  rowMarks.assign(static_cast<std::size_t>(rows + 1) * columnWords, 0);
  // Rows from..to (relative to the first row) cross at column, none when
  // not crossed; from..to may be empty (to = from - 1).
  const auto mark = [&](double column, int32 from, int32 to, bool crossed) {
    // A crossing left of the clip counts at its first column.
    const auto at = static_cast<std::size_t>(
      std::min(std::max(column, firstColumn), lastColumn + 1) - firstColumn);
    const uint64 bit = static_cast<uint64>(crossed) << (at % 64);
    rowMarks[static_cast<std::size_t>(from) * columnWords + at / 64] ^= bit;
    rowMarks[static_cast<std::size_t>(to + 1) * columnWords + at / 64] ^= bit;
  };
  for (const Edge& e : edges) {
    const double from = std::max(std::ceil(e.top), firstRow);
    const double to = std::min(std::ceil(e.bottom) - 1, lastRow);
    if (from > to)
      continue;
    const auto first = static_cast<int32>(from - firstRow), last = static_cast<int32>(to - firstRow);
    // Mostly the first and last rows cross where the rows between do, and
    // the edge is one run; a vertical edge crosses every row at its x.
    const double at = e.slope > 0 ? e.x + 1 : e.x;
    const double atFirst = std::ceil(Crossing(e, from)), atLast = std::ceil(Crossing(e, to));
    if (atFirst == at && atLast == at) {
      mark(at, first, last, true);
      continue;
    }
    mark(atFirst, first, first, true);
    mark(at, first + 1, last - 1, first != last);
    mark(atLast, last, last, first != last);
  }

  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  uint8* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  const BRect surface(0, 0, cairo_image_surface_get_width(target) - 1,
                      cairo_image_surface_get_height(target) - 1);
  // Column bits count from the first column, so a clip rectangle's columns
  // are bits (left - dx)..(right - dx).
  const auto dx = static_cast<int32>(firstColumn + origin.x);
  const auto dy = static_cast<int32>(firstRow + origin.y);
  clipBoxes.clear();
  for (const BRect& clipRect : clipRects) {
    const BRect clip = clipRect & surface;
    const int32 left = std::max(static_cast<int32>(clip.left) - dx, 0);
    const int32 right = std::min(static_cast<int32>(clip.right) - dx, columns - 1);
    if (clip.IsValid() && left <= right)
      clipBoxes.push_back({left, static_cast<int32>(clip.top), right,
                           static_cast<int32>(clip.bottom)});
  }
  // Crossings right of the last column are marked past it, so a row may
  // still be inside there.
  const uint64 lastWordMask = ~uint64{0} >> (63 - (columns - 1) % 64);
  const std::size_t lastWord = static_cast<std::size_t>(columns - 1) / 64;
  rowCrossings.assign(columnWords, 0);
  columnBits.assign(columnWords, 0);
  usedColumns.assign(columnWords, 0);
  int32 topmost = -1, bottommost = -1;
  uint64 inside = 0;
  for (int32 r = 0; r < rows; ++r) {
    // Rows whose crossings are the row above's (most of them) keep its
    // columns.
    const uint64* marks = rowMarks.data() + static_cast<std::size_t>(r) * columnWords;
    uint64 changed = 0;
    for (std::size_t w = 0; w < columnWords; ++w) {
      rowCrossings[w] ^= marks[w];
      changed |= marks[w];
    }
    if (changed != 0) {
      inside = 0;
      uint64 parity = 0;
      for (std::size_t w = 0; w <= lastWord; ++w) {
        uint64 bits = PrefixParity(rowCrossings[w]) ^ parity;
        parity = uint64{0} - (bits >> 63);
        if (w == lastWord)
          bits &= lastWordMask;
        columnBits[w] = bits;
        usedColumns[w] |= bits;
        inside |= bits;
      }
    }
    if (inside == 0)
      continue;
    if (topmost < 0)
      topmost = r;
    bottommost = r;
    const int32 y = dy + r;
    // Only rows on the surface are written.
    for (const ClipBox& clip : clipBoxes) {
      if (y < clip.top || y > clip.bottom)
        continue;
      auto* row = reinterpret_cast<uint32*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      StoreBits(row + dx, columnBits.data(), clip.left, clip.right, pixel);
    }
  }
  if (topmost < 0)
    return BRect();
  int32 leftmost = 0, rightmost = 0;
  for (std::size_t w = 0; w <= lastWord; ++w)
    if (usedColumns[w] != 0) {
      leftmost = static_cast<int32>(w * 64) + std::countr_zero(usedColumns[w]);
      break;
    }
  for (std::size_t w = lastWord + 1; w-- > 0;)
    if (usedColumns[w] != 0) {
      rightmost = static_cast<int32>(w * 64) + 63 - std::countl_zero(usedColumns[w]);
      break;
    }
  const BRect touched(static_cast<float>(firstColumn + leftmost),
                      static_cast<float>(firstRow + topmost),
                      static_cast<float>(firstColumn + rightmost),
                      static_cast<float>(firstRow + bottommost));
  const BRect written = touched.OffsetByCopy(origin.x, origin.y) & clipFrame;
  if (written.IsValid())
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(written.left),
                                       static_cast<int>(written.top),
                                       static_cast<int>(written.Width()) + 1,
                                       static_cast<int>(written.Height()) + 1);
  return written;
}

bool Painter::StoredPixel(const DrawState& state, const pattern& fill, uint32* pixel) const
{
  if (scale != 1)
    return false;
  if (!IsUniform(fill, 0xff) && !IsUniform(fill, 0x00))
    return false;
  rgb_color color = IsUniform(fill, 0xff) ? state.highColor : state.lowColor;
  switch (state.drawingMode) {
  case B_OP_COPY:
    if (opaqueTarget)
      color.alpha = 255;
    break;
  case B_OP_OVER:
    if (IsUniform(fill, 0x00))
      return false;
    color.alpha = 255;
    break;
  case B_OP_ALPHA:
    if (color.alpha != 255)
      return false;
    break;
  }
  *pixel = Premultiplied(color);
  return true;
}

void Painter::StoreSpans(uint32 pixel)
{
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  uint8* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  // The pixels whose centres a span covers, as Cairo would pick them when
  // the view's origin is not on a whole pixel.
  const auto first = [](double at) { return static_cast<int32>(std::ceil(at - 0.5)); };
  const auto last = [](double at) { return static_cast<int32>(std::ceil(at + 0.5)) - 1; };
  const BRect surface(0, 0, cairo_image_surface_get_width(target) - 1,
                      cairo_image_surface_get_height(target) - 1);
  BRect written;
  for (const BRect& clipRect : clipRects) {
    const BRect clip = clipRect & surface;
    if (!clip.IsValid())
      continue;
    for (const Span& span : spans) {
      const int32 y = first(span.y + origin.y);
      if (y < clip.top || y > clip.bottom)
        continue;
      const int32 from = std::max(first(span.from + origin.x), static_cast<int32>(clip.left));
      const int32 to = std::min(last(span.to + origin.x), static_cast<int32>(clip.right));
      if (from > to)
        continue;
      // wchar_t is a 32-bit word here, and glibc's wmemset is the fastest
      // way to repeat one.
      static_assert(sizeof(wchar_t) == sizeof(uint32));
      auto* row = reinterpret_cast<wchar_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      std::wmemset(row + from, static_cast<wchar_t>(pixel), static_cast<size_t>(to - from + 1));
      written = written | BRect(from, y, to, y);
    }
  }
  if (written.IsValid())
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(written.left),
                                       static_cast<int>(written.top),
                                       static_cast<int>(written.Width()) + 1,
                                       static_cast<int>(written.Height()) + 1);
}

BRect Painter::DrawString(const char* text, int32 length, BPoint start, const BFont& font,
                          const DrawState& state, float* advance)
{
  *advance = 0;
  if (text == nullptr || length == 0 || !IsFinite(start))
    return BRect();
  std::scoped_lock lock(FontEngine::Mutex());
  PangoLayout* layout = FontEngine::Get().Layout(font, text, length);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  *advance = static_cast<float>(logical.width);
  if (!UseFill(state, B_SOLID_HIGH))
    return BRect();

  // The glyphs stand on the row of the pen: the baseline is the bottom edge of
  // that row.
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  const double x = Limit(start.x) - 0.5;
  const double y = Limit(start.y) + 0.5 - baseline;
  const BRect box = Touched(x + std::min(ink.x, logical.x), y + std::min(ink.y, logical.y),
                            x + std::max(ink.x + ink.width, logical.x + logical.width),
                            y + std::max(ink.y + ink.height, logical.y + logical.height));
  pango_cairo_update_layout(cr, layout);
  cairo_new_path(cr);
  if (state.drawingMode == B_OP_COPY) {
    if (box.IsValid())
      ShowOnLowColor(layout, x, y, box, state);
  } else {
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
  }
  cairo_new_path(cr);
  return box;
}

void Painter::ShowOnLowColor(PangoLayout* layout, double x, double y, const BRect& box,
                             const DrawState& state)
{
  cairo_save(cr);
  // The glyphs' coverage, in a group no larger than the text.
  cairo_matrix_t user;
  cairo_get_matrix(cr, &user);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, box.left, box.top, box.Width() + 1, box.Height() + 1);
  cairo_clip(cr);
  cairo_set_matrix(cr, &user);
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_pattern_t* coverage = cairo_pop_group(cr);

  // Every pixel a glyph touches becomes the low colour, and the glyphs are
  // blended onto that: the same pixels however often the text is drawn.
  cairo_surface_t* glyphs = nullptr;
  if (cairo_pattern_get_surface(coverage, &glyphs) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_get_type(glyphs) == CAIRO_SURFACE_TYPE_IMAGE &&
      cairo_image_surface_get_format(glyphs) == CAIRO_FORMAT_A8) {
    cairo_surface_flush(glyphs);
    const int width = cairo_image_surface_get_width(glyphs);
    const int height = cairo_image_surface_get_height(glyphs);
    cairo_surface_t* touched = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(touched) == CAIRO_STATUS_SUCCESS) {
      const unsigned char* from = cairo_image_surface_get_data(glyphs);
      unsigned char* to = cairo_image_surface_get_data(touched);
      const int fromStride = cairo_image_surface_get_stride(glyphs);
      const int toStride = cairo_image_surface_get_stride(touched);
      for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
          to[row * toStride + column] = from[row * fromStride + column] != 0 ? 0xff : 0;
      cairo_surface_mark_dirty(touched);
      double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
      cairo_surface_get_device_offset(glyphs, &offsetX, &offsetY);
      cairo_surface_get_device_scale(glyphs, &scaleX, &scaleY);
      cairo_surface_set_device_offset(touched, offsetX, offsetY);
      cairo_surface_set_device_scale(touched, scaleX, scaleY);
      cairo_pattern_t* underText = cairo_pattern_create_for_surface(touched);
      cairo_matrix_t placed;
      cairo_pattern_get_matrix(coverage, &placed);
      cairo_pattern_set_matrix(underText, &placed);
      if (UseFill(state, B_SOLID_LOW))
        cairo_mask(cr, underText);
      if (UseFill(state, B_SOLID_HIGH))
        cairo_mask(cr, coverage);
      cairo_pattern_destroy(underText);
    }
    cairo_surface_destroy(touched);
  }
  cairo_pattern_destroy(coverage);
  cairo_restore(cr);
}

BRect Painter::DrawBitmap(BitmapSurface& bitmap, const BRect& source, const BRect& destination,
                          const DrawState& state)
{
  if (!source.IsValid() || !destination.IsValid() || !IsFinite(source) || !IsFinite(destination))
    return BRect();

  bool opaque = false;
  double alpha = 1;
  switch (state.drawingMode) {
  case B_OP_COPY:
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    opaque = opaqueTarget;
    break;
  case B_OP_OVER:
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    break;
  case B_OP_ALPHA:
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (state.sourceAlpha == B_CONSTANT_ALPHA)
      alpha = state.highColor.alpha / 255.0;
    break;
  }
  cairo_surface_t* pixels = bitmap.Source(opaque);
  if (pixels == nullptr)
    return BRect();

  const BRect bounds = bitmap.Bounds();
  const double left = Limit(destination.left) - 0.5, top = Limit(destination.top) - 0.5;
  const double right = Limit(destination.right) + 0.5, bottom = Limit(destination.bottom) + 0.5;
  const double scaleX = (right - left) / (Limit(source.right) - Limit(source.left) + 1);
  const double scaleY = (bottom - top) / (Limit(source.bottom) - Limit(source.top) + 1);
  if (alpha == 1 && CopyPixels(pixels, bounds, source, destination))
    return Touched(left, top, right, bottom);

  cairo_pattern_t* image = cairo_pattern_create_for_surface(pixels);
  cairo_pattern_set_filter(image, CAIRO_FILTER_NEAREST);
  cairo_matrix_t matrix;
  cairo_matrix_init_translate(&matrix, Limit(source.left) - bounds.left,
                              Limit(source.top) - bounds.top);
  cairo_matrix_scale(&matrix, 1 / scaleX, 1 / scaleY);
  cairo_matrix_translate(&matrix, -left, -top);
  cairo_pattern_set_matrix(image, &matrix);

  cairo_save(cr);
  cairo_new_path(cr);
  AddRectangle(left, top, right, bottom);
  cairo_clip(cr);
  cairo_set_source(cr, image);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_pattern_destroy(image);
  return Touched(left, top, right, bottom);
}

bool Painter::CopyPixels(cairo_surface_t* pixels, const BRect& bounds, const BRect& source,
                         const BRect& destination)
{
  // Cairo copies an opaque surface's words onto an opaque one unchanged
  // whatever the operator, the fourth byte included, when every pixel
  // centre meets a source pixel centre; anything else it composites. At a
  // device scale each device pixel takes the source pixel nearest to it, as
  // Cairo's nearest filter picks it, with the edges snapped. A bitmap made
  // at a scale of its own is left to Cairo.
  cairo_surface_t* target = cairo_get_target(cr);
  double pixelsScaleX = 1, pixelsScaleY = 1;
  cairo_surface_get_device_scale(pixels, &pixelsScaleX, &pixelsScaleY);
  if (!opaqueTarget || pixels == target ||
      cairo_image_surface_get_format(pixels) != CAIRO_FORMAT_RGB24 || pixelsScaleX != 1)
    return false;
  const double sourceLeft = Limit(source.left), sourceTop = Limit(source.top);
  const double sourceRight = Limit(source.right), sourceBottom = Limit(source.bottom);
  const double destinationLeft = Limit(destination.left), destinationTop = Limit(destination.top);
  const double whole[] = {sourceLeft,      sourceTop,      sourceRight, sourceBottom,
                          destinationLeft, destinationTop, bounds.left, bounds.top,
                          origin.x,        origin.y};
  if (!std::all_of(std::begin(whole), std::end(whole), [](double v) { return v == std::floor(v); }))
    return false;
  if (Limit(destination.right) - destinationLeft != sourceRight - sourceLeft ||
      Limit(destination.bottom) - destinationTop != sourceBottom - sourceTop)
    return false;
  // Beyond the bitmap Cairo would store transparent pixels.
  const double sourceX = sourceLeft - bounds.left, sourceY = sourceTop - bounds.top;
  const int pixelsWidth = cairo_image_surface_get_width(pixels);
  const int pixelsHeight = cairo_image_surface_get_height(pixels);
  if (sourceX < 0 || sourceY < 0 || sourceX + (sourceRight - sourceLeft) >= pixelsWidth ||
      sourceY + (sourceBottom - sourceTop) >= pixelsHeight)
    return false;

  // Surface pixel (x, y) shows bitmap pixel (x + dx, y + dy).
  const BRect area = BRect(destinationLeft, destinationTop, Limit(destination.right),
                           Limit(destination.bottom))
                       .OffsetByCopy(origin.x, origin.y);
  const auto dx = static_cast<int32>(sourceX - (destinationLeft + origin.x));
  const auto dy = static_cast<int32>(sourceY - (destinationTop + origin.y));
  // The device's pixels: as many as the scale gives the surface's.
  const int targetWidth = cairo_image_surface_get_width(target);
  const int targetHeight = cairo_image_surface_get_height(target);
  cairo_surface_flush(pixels);
  cairo_surface_flush(target);
  const uint8* from = cairo_image_surface_get_data(pixels);
  const int fromStride = cairo_image_surface_get_stride(pixels);
  uint8* to = cairo_image_surface_get_data(target);
  const int toStride = cairo_image_surface_get_stride(target);
  // A device edge for a surface pixel edge, as Snapped picks it.
  const auto edge = [this](double surface) {
    return static_cast<int32>(DeviceSide(surface, scale));
  };
  BRect written;
  for (const BRect& clipRect : clipRects) {
    const BRect r = clipRect & area;
    if (!r.IsValid())
      continue;
    const int32 left = std::max(0, edge(r.left)), right = std::min(targetWidth, edge(r.right + 1));
    const int32 top = std::max(0, edge(r.top)), bottom = std::min(targetHeight, edge(r.bottom + 1));
    if (left >= right || top >= bottom)
      continue;
    if (scale == 1) {
      for (int32 y = top; y < bottom; ++y)
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride + left * 4,
                    from + static_cast<std::ptrdiff_t>(y + dy) * fromStride + (left + dx) * 4,
                    static_cast<std::size_t>(right - left) * 4);
    } else {
      // Each device pixel shows the bitmap pixel under its centre, the
      // column found once for the whole rectangle; a device row that shows
      // the same bitmap row as the one above is its copy.
      const auto width = static_cast<std::size_t>(right - left);
      if (deviceColumns.size() < width)
        deviceColumns.resize(width);
      for (int32 x = left; x < right; ++x)
        deviceColumns[static_cast<std::size_t>(x - left)] = static_cast<int32>((x + 0.5) / scale) + dx;
      int32 shownRow = -1;
      for (int32 y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32*>(to + static_cast<std::ptrdiff_t>(y) * toStride) + left;
        const auto sourceRow = static_cast<int32>((y + 0.5) / scale);
        if (sourceRow == shownRow) {
          std::memcpy(row, row - toStride / 4, width * 4);
          continue;
        }
        shownRow = sourceRow;
        const auto* source =
          reinterpret_cast<const uint32*>(from + static_cast<std::ptrdiff_t>(sourceRow + dy) * fromStride);
        for (std::size_t x = 0; x < width; ++x)
          row[x] = source[deviceColumns[x]];
      }
    }
    written = written | BRect(left, top, right - 1, bottom - 1);
  }
  if (written.IsValid())
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(written.left),
                                       static_cast<int>(written.top),
                                       static_cast<int>(written.Width()) + 1,
                                       static_cast<int>(written.Height()) + 1);
  return true;
}
