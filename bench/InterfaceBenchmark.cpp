// Drawing costs of a chart's pulse: the polygon into its bitmap, the bitmap
// into a view.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Bitmap.h"
#include "View.h"

namespace {

constexpr int32 kWidth = 200;
constexpr int32 kHeight = 185;

// One pulse's polygon: a vertex per column on a curve, closed along the
// bottom, drawn by the view of a 200 by 185 B_RGB32 bitmap.
void BM_FillPolygonChart(benchmark::State& state)
{
  BBitmap bitmap(BRect(0, 0, kWidth - 1, kHeight - 1), B_RGB32, true);
  auto* view = new BView(bitmap.Bounds(), "bmpView", B_FOLLOW_NONE, B_WILL_DRAW);
  view->SetHighColor(255, 0, 0, 0);
  bitmap.AddChild(view);
  std::vector<BPoint> points(kWidth + 2);
  for (int32 k = kWidth + 1; k >= 1; --k)
    points[k] = BPoint(kWidth - k, kHeight * (0.5f + 0.4f * std::sin(k * 0.07f)));
  points[0] = BPoint(kWidth - 1, kHeight);
  points[kWidth + 1] = BPoint(0, kHeight);
  for (auto _ : state) {
    view->FillPolygon(points.data(), kWidth + 2, B_SOLID_HIGH);
    view->Sync();
  }
}
BENCHMARK(BM_FillPolygonChart);

// The chart's bitmap shown by its chart-area view, in a 1600 by 1000 surface.
void BM_DrawBitmapChart(benchmark::State& state)
{
  BBitmap chart(BRect(0, 0, kWidth - 1, kHeight - 1), B_RGB32, true);
  BBitmap window(BRect(0, 0, 1599, 999), B_RGB32, true);
  auto* floor = new BView(BRect(31, 15, 31 + kWidth - 2, 15 + kHeight - 2), "bmpFloor",
                          B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  window.AddChild(floor);
  for (auto _ : state)
    floor->DrawBitmap(&chart, BPoint(0, 0));
}
BENCHMARK(BM_DrawBitmapChart);

} // namespace

BENCHMARK_MAIN();
