// Pixels of the drawing engine on small bitmaps, read one by one.

#include "Painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BitmapSurface.h"

namespace {

// Drawing goes through a Painter onto small in-memory bitmaps, and the pixels left there are
// compared with a coordinate rule, a literal value or a second rendering of the same shape.
// Surface joins the steps: it creates the bitmap, opens a drawing, runs the caller's callback on
// the painter, closes the drawing with the changed area, and only then are pixels read back. The
// polygon tests take their expected result from plain geometry, from another fill path or from
// Cairo. Tests build their own surfaces and seed their random generators with constants, so no
// test depends on another having run.
constexpr uint32 kWhite = 0xffffff;
// Red sits in bits 16 to 23, which Pixel takes from the third byte in memory, so this is what the
// high colour of Red() must leave behind.
constexpr uint32 kRed = 0xff0000;

// A bitmap, its painter, and the pixels as 0xRRGGBB words (the fourth byte,
// alpha, in the top byte when the bitmap has one).
class Surface {
public:
  // width and height in logical pixels; a scale gives as many times the
  // pixels a side.
  Surface(int32 width, int32 height, color_space space = B_RGB32, float scale = 1)
      : surface(BitmapSurface::Create(BRect(0, 0, width - 1, height - 1), space, &status, scale)),
        width(width), height(height)
  {
    // An unpainted B_RGB32 pixel therefore reads as kWhite, which most expectations rely on. Other
    // colour spaces keep what Create left, and their tests must set the background themselves.
    if (space == B_RGB32)
      Clear(kWhite);
  }

  // Writes whole four-byte words and so suits only formats of four bytes a pixel; tests of B_CMAP8
  // bitmaps set single bytes instead.
  void Clear(uint32 word)
  {
    // The count comes from the length of the buffer, not from width times height, so any padding
    // at the end of rows is filled too and the stride need not be known.
    auto* words = reinterpret_cast<uint32*>(surface->Bits());
    for (int32 i = 0; i < surface->BitsLength() / 4; ++i)
      words[i] = word;
  }

  // Draws with the view's origin and clip given in bitmap pixels.
  BRect Draw(const std::function<BRect(Painter&)>& draw, BPoint origin = B_ORIGIN,
             BRect clip = BRect(0, 0, 1e6, 1e6))
  {
    return Draw(draw, origin, Region(clip));
  }
  // The region is taken by value because it is cut down to the bitmap here; the caller's clip
  // stays as it was and can serve for a second surface.
  BRect Draw(const std::function<BRect(Painter&)>& draw, BPoint origin, Region region)
  {
    // The limit is in logical pixels, the unit the painter is given, not in the device pixels of
    // surface->Width(). The default clip of 1e6 a side shrinks to the whole bitmap here.
    region.IntersectWith(BRect(0, 0, width - 1, height - 1));
    // The painter is used only between BeginDrawing and EndDrawing, and pixels are read after the
    // latter.
    Painter* painter = surface->BeginDrawing(region);
    // Coordinates in the callback are relative to origin while the region stays in bitmap pixels:
    // with origin (6, 7), a rectangle from (0, 0) to (1, 1) lands on (6, 7) to (7, 8).
    painter->SetClip(origin, region);
    const BRect changed = draw(*painter);
    surface->EndDrawing(changed);
    return changed;
  }

  // Joins the bytes by shifts, lowest address in the lowest bits, so the result does not depend on
  // the machine's byte order: bytes 33 22 11 00 read as 0x00112233. Coordinates are in device
  // pixels and must lie inside the bitmap, since nothing here checks them.
  uint32 Word(int32 x, int32 y) const
  {
    const uint8* p = surface->Bits() + y * surface->BytesPerRow() + x * 4;
    return uint32{p[0]} | uint32{p[1]} << 8 | uint32{p[2]} << 16 | uint32{p[3]} << 24;
  }
  // Drops the fourth byte, which carries no colour. Tests that care about alpha, or about that
  // byte being kept, must use Word.
  uint32 Pixel(int32 x, int32 y) const { return Word(x, y) & 0xffffff; }

  // Every pixel whose colour differs from what expected(x, y) says, listed.
  std::string Mismatches(const std::function<uint32(int32, int32)>& expected) const
  {
    // An empty result means a full match. Callers compare it with "" so that a failure prints the
    // list of wrong pixels and not just a yes or no.
    std::string out;
    // The bounds are the bitmap's own, so on a scaled surface expected is asked about device
    // pixels, more of them than the logical width and height.
    for (int32 y = 0; y < surface->Height(); ++y)
      for (int32 x = 0; x < surface->Width(); ++x)
        if (Pixel(x, y) != expected(x, y)) {
          // Two numbers of 11 characters, two words of 8 hex digits and the fixed text come to 53
          // characters, so the line fits with its terminator.
          char line[80];
          std::snprintf(line, sizeof line, "(%d,%d) want %06x got %06x\n", x, y, expected(x, y),
                        Pixel(x, y));
          // The expected value is not masked as Pixel is, so expected must return plain 24-bit
          // colours or nothing would match.
          out += line;
        }
    return out;
  }

  // Must stay declared before surface: members are initialised in this order, and Create writes
  // its result here. Placed after it, the B_NO_INIT initialiser would overwrite that result.
  status_t status = B_NO_INIT;
  std::unique_ptr<BitmapSurface> surface;
  int32 width;
  int32 height;
};

// Only the high colour is set; the rest keeps the defaults of DrawState. Tests that need another
// mode or low colour change those fields on their copy.
DrawState Red()
{
  DrawState state;
  state.highColor = make_color(255, 0, 0);
  return state;
}

// Allows for rounding in blends, byte by byte and not on the words as numbers. 0x7f8081 is near
// 0x808080, but 0x000100 is not near 0x0000ff, although they differ by one, because their lowest
// bytes are 255 apart.
bool Near(uint32 got, uint32 want, int tolerance = 1)
{
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (got >> shift) & 0xff, b = (want >> shift) & 0xff;
    if (std::abs(a - b) > tolerance)
      return false;
  }
  return true;
}

// BRect edges are inclusive: a rectangle from (2, 3) to (5, 6) covers 4 by 4 pixels, and one whose
// sides coincide still covers one pixel.
TEST(PainterTest, FillRectCoversItsEdgesInclusively)
{
  struct Case {
    const char* name;
    BRect rect;
    BPoint origin;
    BRect clip;
    BRect covered; // in bitmap pixels; invalid for nothing
  };
  const BRect all(0, 0, 9, 9);
  const Case cases[] = {
    {"plain", BRect(2, 3, 5, 6), B_ORIGIN, all, BRect(2, 3, 5, 6)},
    {"one pixel", BRect(4, 4, 4, 4), B_ORIGIN, all, BRect(4, 4, 4, 4)},
    {"inverted draws nothing", BRect(5, 5, 4, 4), B_ORIGIN, all, BRect()},
    {"partly outside", BRect(-3, -3, 1, 1), B_ORIGIN, all, BRect(0, 0, 1, 1)},
    {"view origin", BRect(0, 0, 1, 1), BPoint(6, 7), all, BRect(6, 7, 7, 8)},
    {"clipped", BRect(0, 0, 9, 9), B_ORIGIN, BRect(3, 2, 4, 8), BRect(3, 2, 4, 8)},
    {"whole bitmap", BRect(0, 0, 9, 9), B_ORIGIN, all, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(10, 10);
    const BRect changed = s.Draw(
      [&](Painter& p) { return p.FillRect(c.rect, Red(), B_SOLID_HIGH); }, c.origin, c.clip);
    EXPECT_EQ(s.Mismatches([&](int32 x, int32 y) {
                // A default BRect is invalid and contains no point, so the inverted case expects
                // white everywhere without a branch of its own.
                return c.covered.Contains(BPoint(x, y)) ? kRed : kWhite;
              }),
              "");
    // The reported area may be larger than what was painted but never smaller, or a caller that
    // refreshes only that area would miss pixels. Where nothing is covered, the returned rectangle
    // is not examined.
    if (c.covered.IsValid()) {
      EXPECT_TRUE(changed.Contains(c.covered));
    }
  }
}

// Both the edge columns 1 and 6 and the edge rows 2 and 8 belong to the outline; a filled interior
// or a stroke thicker than one pixel would show up as mismatches.
TEST(PainterTest, StrokeRectDrawsTheOutlineOnly)
{
  Surface s(10, 10);
  s.Draw([](Painter& p) { return p.StrokeRect(BRect(1, 2, 6, 8), Red(), B_SOLID_HIGH); });
  EXPECT_EQ(s.Mismatches([](int32 x, int32 y) {
              const bool inside = x >= 1 && x <= 6 && y >= 2 && y <= 8;
              const bool edge = x == 1 || x == 6 || y == 2 || y == 8;
              return inside && edge ? kRed : kWhite;
            }),
            "");
}

// Corners belong to two sides, so drawing four separate lines would blend them twice. White at
// alpha 128 over black gives 128, or 0x80, once; a second pass would lift it to about 192.
TEST(PainterTest, TranslucentStrokeRectBlendsEachPixelOnce)
{
  Surface s(10, 10);
  s.Clear(0);
  DrawState state;
  state.highColor = make_color(255, 255, 255, 128);
  state.drawingMode = B_OP_ALPHA;
  s.Draw([&](Painter& p) { return p.StrokeRect(BRect(0, 0, 9, 9), state, B_SOLID_HIGH); });
  // Four corners, and (0, 5) as an ordinary pixel of one side for comparison.
  for (BPoint corner : {BPoint(0, 0), BPoint(9, 0), BPoint(0, 9), BPoint(9, 9), BPoint(0, 5)})
    EXPECT_TRUE(Near(s.Pixel(corner.x, corner.y), 0x808080)) << std::hex << s.Pixel(corner.x, corner.y);
}

// Both end points are painted, whichever way the line runs; the vertical case goes from bottom to
// top for that reason.
TEST(PainterTest, OnePixelLinesRunThroughPixelCentres)
{
  struct Case {
    const char* name;
    BPoint from, to;
    std::vector<BPoint> pixels;
  };
  // The shallow line has y = x / 3, and each column takes the nearest row: x = 1 gives 0.33 and
  // row 0, x = 2 gives 0.67 and row 1, x = 5 gives 1.67 and row 2.
  const Case cases[] = {
    {"horizontal", BPoint(1, 3), BPoint(5, 3),
     {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    {"vertical", BPoint(7, 6), BPoint(7, 2), {{7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}}},
    {"diagonal", BPoint(0, 0), BPoint(4, 4), {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    {"shallow", BPoint(0, 0), BPoint(6, 2),
     {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
    {"one point", BPoint(8, 8), BPoint(8, 8), {{8, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(10, 10);
    s.Draw([&](Painter& p) { return p.StrokeLine(c.from, c.to, Red(), B_SOLID_HIGH); });
    EXPECT_EQ(s.Mismatches([&](int32 x, int32 y) {
                for (BPoint q : c.pixels)
                  if (q == BPoint(x, y))
                    return kRed;
                return kWhite;
              }),
              "");
  }
}

// Whether (x, y) lies inside the polygon, by the even crossing count.
bool Inside(const std::vector<BPoint>& polygon, double x, double y)
{
  bool inside = false;
  // j trails i by one and starts at the last vertex, so the closing edge is counted without being
  // listed.
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const BPoint a = polygon[i], b = polygon[j];
    // Counts the edges crossed by a ray going right from the point. Testing one end with > and the
    // other likewise makes a vertex at the ray's height count once, and it passes over horizontal
    // edges, so the division is never by zero. For a square from 1 to 5 and the point (3, 3), only
    // the edge at x = 5 counts: odd, so inside.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// The distance from (x, y) to the nearest edge of the polygon.
double EdgeDistance(const std::vector<BPoint>& polygon, double x, double y)
{
  double best = 1e9;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const double ax = polygon[j].x, ay = polygon[j].y, bx = polygon[i].x, by = polygon[i].y;
    const double dx = bx - ax, dy = by - ay;
    const double length = dx * dx + dy * dy;
    // t is how far along the edge the foot of the perpendicular lies; an edge of no length takes
    // its start point and avoids dividing by zero.
    double t = length > 0 ? ((x - ax) * dx + (y - ay) * dy) / length : 0;
    // Keeps the nearest point on the segment and off the endless line through it. For the edge (0,
    // 0) to (4, 0) and the point (6, 3), t is 1.5 and becomes 1, so the distance is taken from (4,
    // 0), about 3.6.
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

TEST(PainterTest, PolygonFillsExactlyThePixelsWhoseCentresAreInside)
{
  // Convex and concave shapes: vertices around a centre in angle order at
  // random distances; every third one crosses itself.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    const float cx = 2 + 16 * unit(random), cy = 2 + 16 * unit(random);
    // Between 3 and 8 vertices. In the rounds left unsorted below, an area enclosed twice must
    // stay white, as Inside flips back to false there.
    const int count = 3 + round % 6;
    std::vector<float> angles(count);
    for (float& a : angles)
      a = 6.2831853f * unit(random);
    if (round % 3 != 0)
      std::sort(angles.begin(), angles.end());
    std::vector<BPoint> polygon;
    for (float a : angles) {
      // With centres between 2 and 18 and distances up to 13, vertices often fall outside the 20
      // by 20 surface, so clipping is exercised as well.
      const float radius = 1 + 12 * unit(random);
      polygon.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    Surface s(20, 20);
    s.Draw([&](Painter& p) {
      return p.FillPolygon(polygon.data(), static_cast<int32>(polygon.size()), Red(), B_SOLID_HIGH);
    });
    for (int32 y = 0; y < 20; ++y)
      for (int32 x = 0; x < 20; ++x) {
        // Centres on an edge follow the tie rule, tested elsewhere.
        if (EdgeDistance(polygon, x, y) < 1e-4)
          continue;
        ++checked;
        ASSERT_EQ(s.Pixel(x, y), Inside(polygon, x, y) ? kRed : kWhite)
          << "round " << round << " pixel " << x << "," << y;
      }
  }
  // Keeps the skipping of near-edge centres from hollowing out the test: 300 rounds of 400 pixels
  // make 120000, and more than 100000 must really have been compared.
  EXPECT_GT(checked, 100000);
}

TEST(PainterTest, ChartShapedPolygonFillsBelowTheCurve)
{
  // The chart's shape: one vertex per column on a curve, closed along the
  // bottom edge. Curve heights are half-way between rows, so no centre is tied.
  const int32 w = 200, h = 185;
  std::vector<BPoint> points(w + 2);
  std::vector<float> curve(w + 2);
  // Column x holds vertex k = w - x, so the curve runs from right to left. The last slot, k = w +
  // 1, would be column -1 and is replaced below by the bottom left corner.
  for (int32 k = w + 1; k >= 1; --k) {
    // The sine moves between 5 and 95 per cent of the height; floor plus a half then puts the
    // curve between 9.5 and 175.5, always midway between two pixel rows.
    curve[k] = std::floor(static_cast<float>(h) * (0.5f + 0.45f * std::sin(k * 0.1f))) + 0.5f;
    points[k] = BPoint(w - k, curve[k]);
  }
  points[0] = BPoint(w - 1, h);
  points[w + 1] = BPoint(0, h);
  Surface s(w, h);
  s.Draw([&](Painter& p) { return p.FillPolygon(points.data(), w + 2, Red(), B_SOLID_HIGH); });
  // Columns 0 and w - 1 lie on the polygon's vertical sides.
  for (int32 x = 1; x < w - 1; ++x) {
    // Vertices lie on column centres, so the boundary at column x is exactly the stored height and
    // needs no interpolation. With a top of 9.5, row 9 stays white and row 10 is red.
    const float top = curve[w - x];
    for (int32 y = 0; y < h; ++y)
      ASSERT_EQ(s.Pixel(x, y), y > top ? kRed : kWhite) << x << "," << y;
  }
}

TEST(PainterTest, PolygonsOfOneColumnEdgesFillAsTheRowScanDoes)
{
  // A solid copy of a polygon whose edges each stay within one column is
  // stored column by column; a translucent fill takes the row scan. Both must
  // pick the same pixels, ties, far-away and near-integer heights included.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_real_distribution<float> unit(0, 1);
  // Picks among heights that strain rounding: whole rows, which are ties, halves, values a hair
  // below or above a row, far outside the surface, a few rows beyond it, and plain random ones.
  // Around row 64 a float cannot hold a difference of 1e-6, so case 2 gives a tie there.
  const auto height = [&](int32 h) -> float {
    switch (pick(random)) {
    case 0: return static_cast<float>(std::uniform_int_distribution<int>(0, h)(random));
    case 1: return std::floor(h * unit(random)) + 0.5f;
    case 2: return std::floor(h * unit(random)) - 1e-6f;
    case 3: return -1e-30f;
    case 4: return std::floor(h * unit(random)) + 1e-5f;
    case 5: return unit(random) < 0.5f ? -1e30f : 1e30f;
    case 6: return -3 + (h + 6) * unit(random);
    default: return h * unit(random);
    }
  };
  // Alpha 254 is as close to solid as a translucent colour gets. Over white it leaves about
  // 0xff0101, not pure red, which is why the comparison below only asks whether a pixel is still
  // white.
  DrawState translucent = Red();
  translucent.drawingMode = B_OP_ALPHA;
  translucent.highColor.alpha = 254;
  const BPoint origins[] = {{0, 0}, {3, -2}, {-5, 4}};
  // A region with holes: rectangles side by side on some rows, one above
  // another on others, and one cut narrower than a word of columns.
  Region holes(BRect(0, 0, 159, 109));
  holes.Exclude(BRect(10, 5, 12, 30));
  holes.Exclude(BRect(20, 0, 47, 3));
  holes.Exclude(BRect(0, 25, 8, 26));
  holes.Exclude(BRect(30, 12, 46, 14));
  holes.Exclude(BRect(62, 8, 66, 20));
  holes.Exclude(BRect(100, 0, 140, 2));
  holes.Exclude(BRect(50, 60, 70, 70));
  holes.Exclude(BRect(128, 30, 159, 45));
  const Region clips[] = {Region(BRect(0, 0, 1e6, 1e6)), Region(BRect(4, 3, 30, 17)), holes};
  for (int round = 0; round < 400; ++round) {
    // Some wider and taller than a word of columns or rows, so runs cross
    // from word to word.
    const bool large = round % 5 == 4;
    const int32 w = std::uniform_int_distribution<int>(large ? 60 : 1, large ? 150 : 44)(random);
    const int32 h = std::uniform_int_distribution<int>(large ? 60 : 1, large ? 100 : 36)(random);
    std::vector<BPoint> polygon;
    if (round % 4 == 3) {
      // A walk of single-column steps that may cross itself.
      float x = static_cast<float>(w / 2);
      // Neighbouring points are at most one column apart, but the closing edge from the last point
      // to the first may span more. Whichever path the solid fill then takes, it must agree with
      // the translucent one.
      for (int32 i = 0; i < w + 2; ++i) {
        polygon.emplace_back(x, height(h));
        x += static_cast<float>(std::uniform_int_distribution<int>(-1, 1)(random));
      }
    } else {
      // The chart's shape, either way round.
      polygon.emplace_back(static_cast<float>(w - 1), static_cast<float>(h));
      // Goes from the right column to the left, one vertex a column, between the two bottom
      // corners added before and after the loop.
      for (int32 k = 1; k <= w; ++k)
        // Large ones mostly in their top half, so that whole words of
        // columns lie inside below.
        polygon.emplace_back(static_cast<float>(w - k),
                             large && pick(random) < 8 ? std::floor(h * 0.5f * unit(random)) + 0.5f
                                                       : height(h));
      polygon.emplace_back(0.0f, static_cast<float>(h));
      // Turns the direction of the outline round, which must not change the pixels filled.
      if (round % 2 == 1)
        std::reverse(polygon.begin(), polygon.end());
    }
    // The origin changes each round and the clip every third, so any nine rounds in a row that
    // start at a multiple of nine meet all nine pairs.
    const BPoint origin = origins[round % std::size(origins)];
    const Region& clip = clips[(round / 3) % std::size(clips)];
    SCOPED_TRACE(testing::Message() << "round " << round);
    Surface stored(160, 110), scanned(160, 110);
    const auto count = static_cast<int32>(polygon.size());
    const BRect storedArea = stored.Draw(
      [&](Painter& p) { return p.FillPolygon(polygon.data(), count, Red(), B_SOLID_HIGH); },
      origin, clip);
    const BRect scannedArea = scanned.Draw(
      [&](Painter& p) { return p.FillPolygon(polygon.data(), count, translucent, B_SOLID_HIGH); },
      origin, clip);
    ASSERT_EQ(stored.Mismatches([&](int32 x, int32 y) {
                return scanned.Pixel(x, y) == kWhite ? kWhite : kRed;
              }),
              "");
    // Fills that touch nothing may return different invalid rectangles; these are made equal
    // before the areas are compared.
    const auto valid = [](BRect r) { return r.IsValid() ? r : BRect(); };
    ASSERT_EQ(valid(storedArea), valid(scannedArea));
  }
}

// Centres on the left and top edges are in, those on the right and bottom are out: 16 pixels, not
// 25. Two polygons sharing an edge thus never both claim a centre on it.
TEST(PainterTest, PolygonCentresOnEdgesCountOnTheLeftAndTopOnly)
{
  // A square through pixel centres 1 and 5: rows and columns 1 to 4.
  const BPoint square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  Surface s(8, 8);
  s.Draw([&](Painter& p) { return p.FillPolygon(square, 4, Red(), B_SOLID_HIGH); });
  EXPECT_EQ(s.Mismatches([](int32 x, int32 y) {
              return x >= 1 && x <= 4 && y >= 1 && y <= 4 ? kRed : kWhite;
            }),
            "");
}

TEST(PainterTest, StoredPolygonSpansLandWhereCairoPutsAFill)
{
  // A solid copy is written straight into memory, a rectangle goes through
  // Cairo: at any origin and clip both must cover the same pixels.
  const BPoint square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  const BPoint origins[] = {{0, 0}, {2, 3}, {-2, 1}, {4, 4}};
  // The second clip with origin (-2, 1) leaves nothing to draw, since the square ends at column 2
  // and the clip starts at 3; both fills must then report an empty area.
  const BRect clips[] = {BRect(0, 0, 1e6, 1e6), BRect(3, 2, 5, 7)};
  for (BPoint origin : origins)
    for (const BRect& clip : clips) {
      SCOPED_TRACE(testing::Message() << "origin " << origin.x << "," << origin.y << " clip "
                                      << clip.left << "," << clip.top);
      Surface polygon(10, 10), rect(10, 10);
      const BRect byPolygon = polygon.Draw(
        [&](Painter& p) { return p.FillPolygon(square, 4, Red(), B_SOLID_HIGH); }, origin, clip);
      // The inclusive rectangle 1 to 4 names the same pixels as the square from 1 to 5, whose
      // right and bottom edges are left out.
      const BRect byRect = rect.Draw(
        [&](Painter& p) { return p.FillRect(BRect(1, 1, 4, 4), Red(), B_SOLID_HIGH); }, origin,
        clip);
      EXPECT_EQ(polygon.Mismatches([&](int32 x, int32 y) { return rect.Pixel(x, y); }), "");
      const auto valid = [](BRect r) { return r.IsValid() ? r : BRect(); };
      EXPECT_EQ(valid(byPolygon), valid(byRect));
    }
}

// On a surface of a device scale, neighbouring rectangles share the device
// column of their common edge, leaving no gap, and a polygon fills the
// device pixels whose centres are inside: what the same polygon, taken to
// device pixels, fills at a scale of 1.
TEST(PainterTest, AtADeviceScaleRectanglesMeetAndPolygonsFillDevicePixels)
{
  const std::vector<std::vector<BPoint>> polygons = {
      {{0.5f, 0.5f}, {9.5f, 0.5f}, {0.5f, 7.5f}},                       // a slope
      {{1, 1}, {8, 4}, {1, 7}, {4, 4}},                                  // concave
      {{5, 0.2f}, {9.7f, 4}, {5, 7.8f}, {0.3f, 4}},                      // a diamond
  };
  // At 1.5 and 1.25 many logical edges fall inside a device pixel, where a gap or a misplaced row
  // would show; 2 keeps them on whole pixels.
  for (float scale : {2.0f, 1.5f, 1.25f}) {
    SCOPED_TRACE(scale);
    Surface bars(10, 1, B_RGB32, scale);
    for (int32 x = 0; x < 10; ++x) {
      DrawState state;
      state.highColor = make_color(static_cast<uint8>(10 + x), 0, 0);
      bars.Draw([&](Painter& p) { return p.FillRect(BRect(x, 0, x, 0), state, B_SOLID_HIGH); });
    }
    // The loop runs over device columns. Bars are painted in shades far from white, so a column
    // still white is a gap between two neighbours; which of them owns a shared column is not
    // checked.
    for (int32 x = 0; x < bars.surface->Width(); ++x)
      ASSERT_NE(bars.Pixel(x, 0), kWhite) << x;

    for (const std::vector<BPoint>& polygon : polygons) {
      const BPoint origin(1, 2);
      Surface scaled(12, 10, B_RGB32, scale);
      scaled.Draw(
        [&](Painter& p) { return p.FillPolygon(polygon.data(), 4 - (polygon.size() == 3), Red(), B_SOLID_HIGH); },
        origin);
      const int32 w = scaled.surface->Width(), h = scaled.surface->Height();
      // A logical coordinate names a pixel's centre, half a pixel in from its edge, so the half is
      // added before scaling and taken off after. At scale 2, x = 1 with origin 1 becomes 2.5 * 2
      // - 0.5 = 4.5, midway between device pixels 4 and 5, the two that make up logical pixel 2.
      std::vector<BPoint> device;
      for (BPoint point : polygon)
        device.emplace_back((point.x + origin.x + 0.5f) * scale - 0.5f,
                            (point.y + origin.y + 0.5f) * scale - 0.5f);
      // Sized in device pixels at scale 1, so its pixels line up one to one with those of the
      // scaled surface.
      Surface reference(w, h);
      reference.Draw([&](Painter& p) {
        return p.FillPolygon(device.data(), static_cast<int32>(device.size()), Red(), B_SOLID_HIGH);
      });
      EXPECT_EQ(scaled.Mismatches([&](int32 x, int32 y) { return reference.Pixel(x, y); }), "");
    }
  }
}

TEST(PainterTest, PolygonWithFewOrNonFinitePointsDrawsNothing)
{
  const BPoint line[] = {{0, 0}, {9, 9}};
  // One coordinate that is not a number voids the whole polygon, not just the edges that touch it.
  const BPoint broken[] = {{0, 0}, {9, NAN}, {0, 9}};
  const BPoint huge[] = {{-1e30f, -1e30f}, {1e30f, -1e30f}, {0, 1e30f}};
  Surface s(10, 10);
  s.Draw([&](Painter& p) { return p.FillPolygon(line, 2, Red(), B_SOLID_HIGH); });
  s.Draw([&](Painter& p) { return p.FillPolygon(broken, 3, Red(), B_SOLID_HIGH); });
  // Checked before the huge triangle is drawn on the same surface, which turns it red throughout.
  EXPECT_EQ(s.Mismatches([](int32, int32) { return kWhite; }), "");
  // Far-away but finite vertices still cover the surface.
  s.Draw([&](Painter& p) { return p.FillPolygon(huge, 3, Red(), B_SOLID_HIGH); });
  EXPECT_EQ(s.Mismatches([](int32, int32) { return kRed; }), "");
}

TEST(PainterTest, PatternsTakeHighAndLowColours)
{
  DrawState state = Red();
  state.lowColor = make_color(0, 0, 255);
  Surface s(8, 8);
  s.Draw([&](Painter& p) { return p.FillRect(BRect(0, 0, 7, 7), state, B_MIXED_COLORS); });
  // The pattern is a checkerboard: pixels whose x + y is even take the high colour, the others the
  // low one.
  EXPECT_EQ(s.Mismatches([](int32 x, int32 y) { return (x + y) % 2 == 0 ? kRed : 0x0000ffu; }), "");

  // In B_OP_OVER the low colour's pixels are left alone.
  state.drawingMode = B_OP_OVER;
  Surface over(8, 8);
  over.Draw([&](Painter& p) { return p.FillRect(BRect(0, 0, 7, 7), state, B_MIXED_COLORS); });
  EXPECT_EQ(over.Mismatches([](int32 x, int32 y) { return (x + y) % 2 == 0 ? kRed : kWhite; }),
            "");
}

TEST(PainterTest, DrawingModesOnAnOpaqueTarget)
{
  struct Case {
    const char* name;
    drawing_mode mode;
    source_alpha source;
    rgb_color high;
    const pattern* fill;
    uint32 background;
    uint32 want;
  };
  // The blended values follow from alpha / 255: white at 128 over black gives 0x80, at 64 gives
  // 0x40. Blue at 191 over white leaves 64 / 255 of the white in red and green and full blue,
  // hence 0x4040ff.
  const Case cases[] = {
    {"copy ignores alpha", B_OP_COPY, B_PIXEL_ALPHA, make_color(255, 0, 0, 0), &B_SOLID_HIGH,
     kWhite, kRed},
    {"over ignores alpha", B_OP_OVER, B_PIXEL_ALPHA, make_color(255, 0, 0, 0), &B_SOLID_HIGH,
     kWhite, kRed},
    {"over leaves low pixels", B_OP_OVER, B_PIXEL_ALPHA, make_color(255, 0, 0), &B_SOLID_LOW,
     kWhite, kWhite},
    {"constant alpha 128", B_OP_ALPHA, B_CONSTANT_ALPHA, make_color(255, 255, 255, 128),
     &B_SOLID_HIGH, 0, 0x808080},
    {"constant alpha 64", B_OP_ALPHA, B_CONSTANT_ALPHA, make_color(255, 255, 255, 64),
     &B_SOLID_HIGH, 0, 0x404040},
    {"constant alpha applies to low", B_OP_ALPHA, B_CONSTANT_ALPHA, make_color(0, 0, 0, 64),
     &B_SOLID_LOW, 0, 0x404040},
    {"pixel alpha", B_OP_ALPHA, B_PIXEL_ALPHA, make_color(0, 0, 255, 191), &B_SOLID_HIGH,
     kWhite, 0x4040ff},
    {"alpha 0 leaves the target", B_OP_ALPHA, B_PIXEL_ALPHA, make_color(0, 0, 0, 0),
     &B_SOLID_HIGH, kWhite, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(4, 4);
    s.Clear(c.background);
    DrawState state;
    state.highColor = c.high;
    // Opaque white, so in the case of constant alpha on the low colour the 64 can only come from
    // the high colour's alpha; the low colour's own would give 0xffffff.
    state.lowColor = make_color(255, 255, 255, 255);
    state.drawingMode = c.mode;
    state.sourceAlpha = c.source;
    s.Draw([&](Painter& p) { return p.FillRect(BRect(0, 0, 3, 3), state, *c.fill); });
    EXPECT_TRUE(Near(s.Pixel(2, 2), c.want)) << std::hex << "got " << s.Pixel(2, 2);
  }
}

TEST(PainterTest, CopyIntoAnAlphaBitmapKeepsTheColoursAlpha)
{
  // This format is not cleared to white by the constructor; the first fill covers all 36 pixels
  // and sets the starting state.
  Surface s(6, 6, B_RGBA32);
  DrawState state;
  state.highColor = B_TRANSPARENT_COLOR;
  s.Draw([&](Painter& p) { return p.FillRect(BRect(0, 0, 5, 5), state, B_SOLID_HIGH); });
  EXPECT_EQ(s.Word(3, 3) >> 24, 0u);

  // Then half-transparent black composited on it: alpha 128, colour black.
  state.highColor = make_color(0, 0, 0, 128);
  state.drawingMode = B_OP_ALPHA;
  state.sourceAlpha = B_CONSTANT_ALPHA;
  state.alphaFunction = B_ALPHA_COMPOSITE;
  s.Draw([&](Painter& p) { return p.FillRect(BRect(1, 1, 2, 2), state, B_SOLID_HIGH); });
  // Over a fully transparent pixel the result is the source alone, so its alpha of 128 arrives
  // undiluted.
  EXPECT_TRUE(Near(s.Word(1, 1), 0x80000000u)) << std::hex << s.Word(1, 1);
  EXPECT_EQ(s.Word(4, 4) >> 24, 0u);

  // Straight alpha survives a round trip through Cairo's premultiplied pixels.
  state.highColor = make_color(200, 100, 50, 255);
  state.drawingMode = B_OP_COPY;
  s.Draw([&](Painter& p) { return p.FillRect(BRect(5, 5, 5, 5), state, B_SOLID_HIGH); });
  // From the top byte down: alpha 255, then 200, 100 and 50 in hex. The comparison is exact
  // because premultiplying by full alpha loses nothing.
  EXPECT_EQ(s.Word(5, 5), 0xffc86432u);
}

TEST(PainterTest, Rgb32PixelsAreBlueGreenRedFromTheLowestAddress)
{
  Surface s(2, 1);
  DrawState state;
  state.highColor = make_color(0x11, 0x22, 0x33);
  s.Draw([&](Painter& p) { return p.FillRect(BRect(0, 0, 0, 0), state, B_SOLID_HIGH); });
  // Reads the bytes directly, as code that writes pixels through Bits() would, and so also pins
  // down the order that Word assumes.
  const uint8* bytes = s.surface->Bits();
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x11);
}

TEST(PainterTest, DrawBitmapShowsWritesThroughBits)
{
  // The fourth byte is zero, as a chart writes it: B_RGB32 is opaque anyway.
  Surface source(3, 2);
  source.Clear(0x00123456);
  Surface s(5, 4);
  auto draw = [&](const DrawState& state) {
    s.Draw([&](Painter& p) {
      return p.DrawBitmap(*source.surface, source.surface->Bounds(), BRect(1, 1, 3, 2), state);
    });
  };
  DrawState alpha;
  alpha.drawingMode = B_OP_ALPHA;
  // Both the default state and alpha mode must treat the zero fourth byte as opaque; taken as
  // alpha, it would make the bitmap vanish in the second round.
  for (const DrawState& state : {DrawState(), alpha}) {
    s.Clear(kWhite);
    draw(state);
    EXPECT_EQ(s.Mismatches([](int32 x, int32 y) {
                return x >= 1 && x <= 3 && y >= 1 && y <= 2 ? 0x123456u : kWhite;
              }),
              "");
  }
  // Changes the bits of a bitmap that has already been drawn, without any further call; a painter
  // holding on to an earlier copy would show the old colour.
  source.Clear(0x00abcdef);
  draw(DrawState());
  EXPECT_EQ(s.Pixel(2, 2), 0xabcdefu);
}

TEST(PainterTest, DrawBitmapScalesToTheDestination)
{
  Surface source(2, 2);
  auto* words = reinterpret_cast<uint32*>(source.surface->Bits());
  words[0] = 0x000001;
  words[1] = 0x000002;
  // The stride in words, used in place of the width of 2, since rows may carry padding.
  const int32 row = source.surface->BytesPerRow() / 4;
  words[row] = 0x000003;
  words[row + 1] = 0x000004;
  Surface s(6, 6);
  // Only the right column of the source, stretched to 2 by 4 at (4, 2).
  s.Draw([&](Painter& p) {
    return p.DrawBitmap(*source.surface, BRect(1, 0, 1, 1), BRect(4, 2, 5, 5), DrawState());
  });
  // Each source pixel becomes a block of 2 by 2: rows 2 and 3 show value 2, rows 4 and 5 value 4.
  // Exact values also rule out smoothing between them.
  EXPECT_EQ(s.Mismatches([](int32 x, int32 y) {
              if (x < 4 || y < 2)
                return kWhite;
              return y < 4 ? 0x000002u : 0x000004u;
            }),
            "");
}

TEST(PainterTest, DrawBitmapByColourSpaceAndMode)
{
  struct Case {
    const char* name;
    color_space space;
    uint32 pixel; // the source's first pixel, in its own format
    drawing_mode mode;
    source_alpha source;
    uint8 highAlpha;
    uint32 background;
    uint32 want;
  };
  // The palette index is looked up and not written as a number, so the cases hold whatever place
  // red has in the system palette.
  const uint32 cmapRed = index_for_color(make_color(255, 0, 0));
  const Case cases[] = {
    {"rgba copy ignores alpha on screen", B_RGBA32, 0x00ff0000, B_OP_COPY, B_PIXEL_ALPHA, 255,
     kWhite, kRed},
    {"rgba pixel alpha", B_RGBA32, 0x80ffffff, B_OP_ALPHA, B_PIXEL_ALPHA, 255, 0, 0x808080},
    {"rgba over blends", B_RGBA32, 0x80ffffff, B_OP_OVER, B_PIXEL_ALPHA, 255, 0, 0x808080},
    {"rgb constant alpha", B_RGB32, 0x00ffffff, B_OP_ALPHA, B_CONSTANT_ALPHA, 64, 0, 0x404040},
    {"rgb pixel alpha is opaque", B_RGB32, 0x00ff0000, B_OP_ALPHA, B_PIXEL_ALPHA, 255, kWhite,
     kRed},
    {"cmap copy", B_CMAP8, cmapRed, B_OP_COPY, B_PIXEL_ALPHA, 255, kWhite, kRed},
    {"cmap transparent index over", B_CMAP8, B_TRANSPARENT_MAGIC_CMAP8, B_OP_OVER, B_PIXEL_ALPHA,
     255, 0x00ff00, 0x00ff00},
    {"cmap constant alpha", B_CMAP8, cmapRed, B_OP_ALPHA, B_CONSTANT_ALPHA, 128, 0, 0x800000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface source(1, 1, c.space);
    // A colour-mapped pixel is a single byte, while Clear writes whole words.
    if (c.space == B_CMAP8)
      source.surface->Bits()[0] = static_cast<uint8>(c.pixel);
    else
      source.Clear(c.pixel);
    Surface s(3, 3);
    s.Clear(c.background);
    DrawState state;
    state.drawingMode = c.mode;
    state.sourceAlpha = c.source;
    // This alpha matters to the constant-alpha cases; the colour itself plays no part in drawing a
    // bitmap.
    state.highColor.alpha = c.highAlpha;
    s.Draw([&](Painter& p) {
      return p.DrawBitmap(*source.surface, source.surface->Bounds(), BRect(1, 1, 1, 1), state);
    });
    EXPECT_TRUE(Near(s.Pixel(1, 1), c.want)) << std::hex << "got " << s.Pixel(1, 1);
    // A pixel outside the destination must keep its background.
    EXPECT_EQ(s.Pixel(0, 0), c.background & 0xffffff);
  }
}

TEST(PainterTest, UnscaledBitmapsStoreWhatCairoComposites)
{
  // A bitmap drawn unscaled at whole pixels onto an opaque target may be
  // copied word by word; every word, the fourth byte included, must be what
  // Cairo's own compositing of the same drawing leaves.
  struct Case {
    const char* name;
    color_space space;
    drawing_mode mode;
    source_alpha source;
    uint8 highAlpha;
    BRect from; // in the bitmap, whose bounds start at (2, 1)
    BRect to;   // in the view
    BPoint origin;
    std::vector<BRect> holes; // in a clip of the whole surface
  };
  const std::vector<BRect> all;
  const Case cases[] = {
    {"copy at the origin", B_RGB32, B_OP_COPY, B_PIXEL_ALPHA, 255, BRect(2, 1, 13, 9),
     BRect(0, 0, 11, 8), B_ORIGIN, all},
    {"copy of a part, moved", B_RGB32, B_OP_COPY, B_PIXEL_ALPHA, 255, BRect(5, 3, 9, 8),
     BRect(7, 2, 11, 7), BPoint(3, 4), all},
    {"copy partly off the surface", B_RGB32, B_OP_COPY, B_PIXEL_ALPHA, 255, BRect(2, 1, 13, 9),
     BRect(-4, 14, 7, 22), BPoint(-2, 1), all},
    {"copy through a clip with holes", B_RGB32, B_OP_COPY, B_PIXEL_ALPHA, 255,
     BRect(2, 1, 13, 9), BRect(1, 1, 12, 9), BPoint(2, 2),
     {BRect(6, 5, 8, 8), BRect(0, 9, 19, 10), BRect(0, 11, 3, 19), BRect(9, 11, 19, 19)}},
    {"over", B_RGB32, B_OP_OVER, B_PIXEL_ALPHA, 255, BRect(4, 2, 12, 7), BRect(3, 3, 11, 8),
     BPoint(1, 0), all},
    {"pixel alpha", B_RGB32, B_OP_ALPHA, B_PIXEL_ALPHA, 255, BRect(4, 2, 12, 7),
     BRect(3, 3, 11, 8), BPoint(1, 0), all},
    {"constant alpha, opaque", B_RGB32, B_OP_ALPHA, B_CONSTANT_ALPHA, 255, BRect(4, 2, 12, 7),
     BRect(3, 3, 11, 8), B_ORIGIN, all},
    {"constant alpha, translucent", B_RGB32, B_OP_ALPHA, B_CONSTANT_ALPHA, 100,
     BRect(4, 2, 12, 7), BRect(3, 3, 11, 8), B_ORIGIN, all},
    {"rgba copy", B_RGBA32, B_OP_COPY, B_PIXEL_ALPHA, 255, BRect(2, 1, 13, 9),
     BRect(5, 6, 16, 14), B_ORIGIN, {BRect(10, 0, 11, 19)}},
    {"rgba over", B_RGBA32, B_OP_OVER, B_PIXEL_ALPHA, 255, BRect(2, 1, 13, 9),
     BRect(0, 0, 11, 8), B_ORIGIN, all},
    {"cmap copy", B_CMAP8, B_OP_COPY, B_PIXEL_ALPHA, 255, BRect(3, 2, 10, 9),
     BRect(2, 2, 9, 9), BPoint(1, 1), all},
    {"source past the bitmap", B_RGB32, B_OP_COPY, B_PIXEL_ALPHA, 255, BRect(8, 5, 17, 12),
     BRect(0, 0, 9, 7), B_ORIGIN, all},
    {"half-pixel origin", B_RGB32, B_OP_COPY, B_PIXEL_ALPHA, 255, BRect(2, 1, 13, 9),
     BRect(0, 0, 11, 8), BPoint(0.5f, 1), all},
  };
  // Fills the bitmaps and backgrounds with noise, fourth bytes included, so that a swapped
  // channel, a shifted row or a lost byte is very unlikely to go unnoticed.
  std::mt19937 random(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status_t status;
    auto bitmap = BitmapSurface::Create(BRect(2, 1, 13, 9), c.space, &status);
    ASSERT_EQ(status, B_OK);
    for (int32 i = 0; i < bitmap->BitsLength(); ++i)
      bitmap->Bits()[i] = static_cast<uint8>(random());
    Surface painted(20, 20), composited(20, 20);
    // Both targets start from identical bytes; otherwise pixels outside the drawing would differ
    // before anything was painted.
    for (int32 i = 0; i < painted.surface->BitsLength(); ++i)
      painted.surface->Bits()[i] = composited.surface->Bits()[i] = static_cast<uint8>(random());
    DrawState state;
    state.drawingMode = c.mode;
    state.sourceAlpha = c.source;
    state.highColor.alpha = c.highAlpha;
    Region clip(BRect(0, 0, 19, 19));
    for (const BRect& r : c.holes)
      clip.Exclude(r);
    painted.Draw([&](Painter& p) { return p.DrawBitmap(*bitmap, c.from, c.to, state); },
                 c.origin, clip);

    // The same drawing composited by Cairo, in surface pixels.
    cairo_surface_t* target = composited.surface->Source(true);
    cairo_t* cr = cairo_create(target);
    // With antialiasing off a pixel is either wholly inside the clip or outside it, which the
    // half-pixel origin needs for a clear answer.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The rectangles together form one path and so one clip, their union. The 1 is added because
    // BRect edges are inclusive.
    for (const BRect& r : clip.Rects())
      cairo_rectangle(cr, r.left, r.top, r.Width() + 1, r.Height() + 1);
    cairo_clip(cr);
    const double x = c.origin.x + c.to.left, y = c.origin.y + c.to.top;
    // A second cairo_clip intersects with the first, leaving the destination rectangle minus the
    // holes.
    cairo_rectangle(cr, x, y, c.to.Width() + 1, c.to.Height() + 1);
    cairo_clip(cr);
    cairo_set_operator(cr, c.mode == B_OP_COPY ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    // Places the bitmap so that its pixel at from lands on to; 2 and 1 are taken off because its
    // bounds start at (2, 1). In the moved case x is 10 and from.left is 5, so the bitmap's left
    // edge goes to 10 - 3 = 7.
    cairo_set_source_surface(cr, bitmap->Source(c.mode == B_OP_COPY), x - (c.from.left - 2),
                             y - (c.from.top - 1));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, c.source == B_CONSTANT_ALPHA ? c.highAlpha / 255.0 : 1);
    cairo_destroy(cr);
    // Finishes any pending Cairo drawing before the pixels are read through Bits().
    cairo_surface_flush(target);

    // Makes sure the holes really split the clip into several rectangles, so that those cases do
    // not quietly test a simple one.
    ASSERT_GT(clip.Rects().size(), c.holes.empty() ? 0u : 1u);
    // Limits the report to five pixels a case, as one wrong offset could otherwise list hundreds.
    int32 wrong = 0;
    for (int32 py = 0; py < 20; ++py)
      for (int32 px = 0; px < 20; ++px)
        if (painted.Word(px, py) != composited.Word(px, py) && wrong++ < 5)
          ADD_FAILURE() << std::hex << "(" << std::dec << px << "," << py << std::hex
                        << ") want " << composited.Word(px, py) << " got "
                        << painted.Word(px, py);
  }
}

TEST(PainterTest, DrawingIntoAColourMappedBitmapKeepsIndices)
{
  Surface s(4, 4, B_CMAP8);
  // Sets a known index everywhere, since the constructor does not clear this format. The pixels
  // outside the rectangle must still hold 7 afterwards, not an index found again from a colour.
  std::fill(s.surface->Bits(), s.surface->Bits() + s.surface->BitsLength(), uint8{7});
  s.Draw([](Painter& p) { return p.FillRect(BRect(1, 1, 2, 2), Red(), B_SOLID_HIGH); });
  const uint8* bits = s.surface->Bits();
  const int32 row = s.surface->BytesPerRow();
  EXPECT_EQ(bits[row + 1], index_for_color(make_color(255, 0, 0)));
  EXPECT_EQ(bits[0], 7);
  EXPECT_EQ(bits[3 * row + 3], 7);
}

TEST(PainterTest, StringSitsOnThePenRowAndAdvancesByItsWidth)
{
  Surface s(40, 24);
  DrawState state;
  float advance = 0;
  const BFont font(be_plain_font);
  s.Draw([&](Painter& p) {
    return p.DrawString("HH", -1, BPoint(3, 15), font, state, &advance);
  });
  // The pen must move by exactly the width the font reports, or text placed by measuring would
  // drift from text drawn.
  EXPECT_EQ(advance, font.StringWidth("HH"));

  // Starting values lie outside the 40 by 24 surface, so if no pixel is painted lowest stays -1
  // and the baseline check fails.
  int32 lowest = -1, highest = 100, leftmost = 100;
  for (int32 y = 0; y < 24; ++y)
    for (int32 x = 0; x < 40; ++x)
      if (s.Pixel(x, y) != kWhite) {
        lowest = std::max(lowest, y);
        highest = std::min(highest, y);
        leftmost = std::min(leftmost, x);
      }
  // "H" has no descender: its stems end on the baseline row.
  EXPECT_EQ(lowest, 15);
  font_height height;
  font.GetHeight(&height);
  EXPECT_GE(highest, 15 - height.ascent);
  // The pen starts at column 3; ink may begin up to two columns later because a glyph can have
  // blank space on its left.
  EXPECT_GE(leftmost, 3);
  EXPECT_LE(leftmost, 5);
}

TEST(PainterTest, SameStringSamePixels)
{
  // Builds a new surface for each run, so equal results cannot come from leftover pixels. Text
  // that varied between runs would make any exact comparison of frames unreliable.
  auto render = [] {
    Surface s(120, 20);
    DrawState state;
    float advance = 0;
    s.Draw([&](Painter& p) {
      return p.DrawString("Processor usage", -1, BPoint(2, 14), *be_plain_font, state, &advance);
    });
    std::vector<uint32> pixels;
    for (int32 y = 0; y < 20; ++y)
      for (int32 x = 0; x < 120; ++x)
        pixels.push_back(s.Pixel(x, y));
    return pixels;
  };
  EXPECT_EQ(render(), render());
}

} // namespace
