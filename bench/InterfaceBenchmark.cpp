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

// The chart's bitmap in the initial main window.
constexpr int32 kChartWidth = 671;
constexpr int32 kChartHeight = 246;

enum class Curve {
  Smooth, // a slow wave
  Steady, // a busy processor: near 70 %, a few percent of jitter each sample
  Ragged, // swings over most of the scale every few samples
};

// One pulse's polygon: a vertex per column on a curve, closed along the
// bottom, as the chart places it.
std::vector<BPoint> ChartPolygon(int32 width, int32 height, Curve curve)
{
  std::vector<BPoint> points(width + 2);
  unsigned noise = 12345;
  for (int32 k = width + 1; k >= 1; --k) {
    noise = noise * 1103515245u + 12345u;
    const float jitter = static_cast<float>((noise >> 16) % 1001) / 500.0f - 1; // -1..1
    float level = 0;
    switch (curve) {
    case Curve::Smooth: level = 0.5f + 0.4f * std::sin(k * 0.07f); break;
    case Curve::Steady: level = 0.3f + 0.04f * jitter; break;
    case Curve::Ragged: level = 0.5f + 0.45f * std::sin(k * 0.37f) * std::cos(k * 0.05f); break;
    }
    points[k] = BPoint(width - k, height * level);
  }
  points[0] = BPoint(width - 1, height);
  points[width + 1] = BPoint(0, height);
  return points;
}

// The polygon drawn by the view of a B_RGB32 bitmap.
void FillPolygonChart(benchmark::State& state, int32 width, int32 height, Curve curve)
{
  BBitmap bitmap(BRect(0, 0, width - 1, height - 1), B_RGB32, true);
  auto* view = new BView(bitmap.Bounds(), "bmpView", B_FOLLOW_NONE, B_WILL_DRAW);
  view->SetHighColor(255, 0, 0, 0);
  bitmap.AddChild(view);
  const std::vector<BPoint> points = ChartPolygon(width, height, curve);
  for (auto _ : state) {
    view->FillPolygon(points.data(), static_cast<int32>(points.size()), B_SOLID_HIGH);
    view->Sync();
  }
}

void BM_FillPolygonChart(benchmark::State& state)
{
  FillPolygonChart(state, kWidth, kHeight, Curve::Smooth);
}
BENCHMARK(BM_FillPolygonChart);
BENCHMARK_CAPTURE(FillPolygonChart, chart_671x246_steady, kChartWidth, kChartHeight,
                  Curve::Steady);
BENCHMARK_CAPTURE(FillPolygonChart, chart_671x246_ragged, kChartWidth, kChartHeight,
                  Curve::Ragged);

// The chart's bitmap shown by its chart-area view, in a 1600 by 1000 surface.
void DrawBitmapChart(benchmark::State& state, int32 width, int32 height)
{
  BBitmap chart(BRect(0, 0, width - 1, height - 1), B_RGB32, true);
  BBitmap window(BRect(0, 0, 1599, 999), B_RGB32, true);
  auto* floor = new BView(BRect(31, 15, 31 + width - 2, 15 + height - 2), "bmpFloor",
                          B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  window.AddChild(floor);
  for (auto _ : state)
    floor->DrawBitmap(&chart, BPoint(0, 0));
}

void BM_DrawBitmapChart(benchmark::State& state)
{
  DrawBitmapChart(state, kWidth, kHeight);
}
BENCHMARK(BM_DrawBitmapChart);
BENCHMARK_CAPTURE(DrawBitmapChart, chart_671x246, kChartWidth, kChartHeight);

} // namespace

BENCHMARK_MAIN();
