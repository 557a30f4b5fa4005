#include "Painter.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "BitmapSurface.h"
#include "FontEngine.h"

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

bool IsUniform(const pattern& fill, uint8 bits)
{
  return std::all_of(std::begin(fill.data), std::end(fill.data),
                     [bits](uint8 row) { return row == bits; });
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
  for (const BRect& r : clip.Rects())
    cairo_rectangle(cr, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  cairo_clip(cr);
  // Pixel (x, y) of the view has its centre at (x, y).
  cairo_translate(cr, origin.x + 0.5, origin.y + 0.5);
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
  cairo_rectangle(cr, left, top, right - left, bottom - top);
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
  cairo_rectangle(cr, left, top, right - left, 1);
  cairo_rectangle(cr, left, bottom - 1, right - left, 1);
  cairo_rectangle(cr, left, top + 1, 1, bottom - top - 2);
  cairo_rectangle(cr, right - 1, top + 1, 1, bottom - top - 2);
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
  edges.clear();
  for (int32 i = 0, j = count - 1; i < count; j = i++) {
    BPoint a(Limit(points[j].x), Limit(points[j].y)), b(Limit(points[i].x), Limit(points[i].y));
    if (a.y == b.y)
      continue;
    if (a.y > b.y)
      std::swap(a, b);
    const double slope = (double{b.x} - a.x) / (double{b.y} - a.y);
    edges.push_back({a.y, b.y, a.x, slope});
  }
  std::sort(edges.begin(), edges.end(),
            [](const Edge& l, const Edge& r) { return l.top < r.top; });
  double top = kCoordinateLimit, bottom = -kCoordinateLimit;
  for (const Edge& e : edges) {
    top = std::min(top, e.top);
    bottom = std::max(bottom, e.bottom);
  }
  const double firstRow = std::max(std::ceil(top), double{clipFrame.top - origin.y});
  const double lastRow = std::min(std::ceil(bottom) - 1, double{clipFrame.bottom - origin.y});
  const double firstColumn = clipFrame.left - origin.x, lastColumn = clipFrame.right - origin.x;

  // Edges that reach the current row, added in order of their tops and
  // dropped once the row passes their bottoms.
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
      crossings.push_back(e->x + (y - e->top) * e->slope);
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

bool Painter::StoredPixel(const DrawState& state, const pattern& fill, uint32* pixel) const
{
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
  pango_cairo_update_layout(cr, layout);
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_new_path(cr);
  return Touched(x + std::min(ink.x, logical.x), y + std::min(ink.y, logical.y),
                 x + std::max(ink.x + ink.width, logical.x + logical.width),
                 y + std::max(ink.y + ink.height, logical.y + logical.height));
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
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_set_source(cr, image);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_pattern_destroy(image);
  return Touched(left, top, right, bottom);
}
