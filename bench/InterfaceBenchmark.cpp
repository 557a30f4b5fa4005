// Drawing costs of a chart's pulse: the polygon into its bitmap, the bitmap
// into a view.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BitmapSurface.h"
#include "Painter.h"

namespace {

constexpr int32 kWidth = 200;
constexpr int32 kHeight = 185;

std::unique_ptr<BitmapSurface> MakeSurface(int32 width, int32 height)
{
  status_t status = B_NO_INIT;
  return BitmapSurface::Create(BRect(0, 0, width - 1, height - 1), B_RGB32, &status);
}

// One pulse's polygon: a vertex per column on a curve, closed along the bottom.
void BM_FillPolygonChart(benchmark::State& state)
{
  auto surface = MakeSurface(kWidth, kHeight);
  std::vector<BPoint> points(kWidth + 2);
  for (int32 k = kWidth + 1; k >= 1; --k)
    points[k] = BPoint(kWidth - k, kHeight * (0.5f + 0.4f * std::sin(k * 0.07f)));
  points[0] = BPoint(kWidth - 1, kHeight);
  points[kWidth + 1] = BPoint(0, kHeight);
  DrawState red;
  red.highColor = make_color(255, 0, 0, 0);
  const Region clip(BRect(0, 0, kWidth - 1, kHeight - 1));
  for (auto _ : state) {
    Painter* painter = surface->BeginDrawing(clip.Frame());
    painter->SetClip(B_ORIGIN, clip);
    const BRect changed = painter->FillPolygon(points.data(), kWidth + 2, red, B_SOLID_HIGH);
    surface->EndDrawing(changed);
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_FillPolygonChart);

// The chart's bitmap shown in its view, inside a window-sized backing store.
void BM_DrawBitmapChart(benchmark::State& state)
{
  auto bitmap = MakeSurface(kWidth, kHeight);
  auto window = MakeSurface(1600, 1000);
  const Region clip(BRect(31, 15, 31 + kWidth - 2, 15 + kHeight - 2));
  for (auto _ : state) {
    Painter* painter = window->BeginDrawing(clip.Frame());
    painter->SetClip(BPoint(31, 15), clip);
    const BRect changed = painter->DrawBitmap(*bitmap, bitmap->Bounds(), bitmap->Bounds(), DrawState());
    window->EndDrawing(changed);
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_DrawBitmapChart);

} // namespace

BENCHMARK_MAIN();
