// One pulse of a chart as its window runs it: the reading, the background
// written into the bitmap, the polygon, the bitmap shown in the chart area,
// the frame handed to the display server and presented by the display
// thread (this thread, on the headless back-end). The info's GetValue is a
// table look-up, so the figure is the chart's own cost.
//
// Sizes: a single chart in the initial main window (100, 100, 800, 400),
// between the menu bar and the status bar as the kit lays them out in DejaVu
// Sans (the bar's frame ends at y = 22, the status bar starts at y = 282),
// so 701 by 261 pixels with a 671 by 246 bitmap; and a chart of 1600 by 1000
// pixels, with 40 rows below it as the status bar has in the program. Three
// curves: an idle processor's, a busy processor's steady one, and a ragged
// one that breaks every row of the chart into many runs. Pulses follow each other at
// once, or, as in the program, a tenth of a second apart (untimed), when
// the caches have gone cold.
//
// Two paths: the chart as the program runs it, writing and showing only the
// rows of its bitmap that can have changed; and, for reference, the same
// chart showing its whole bitmap after every pulse. The steady chart also
// on a desktop of twice the scale, its frame four times the device pixels.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "AppServerPort.h"
#include "ChartView.h"
#include "HeadlessBackend.h"
#include "MasterTarvoInfo.h"
#include "Window.h"

namespace {

enum class Curve {
  Idle,   // an idle processor: 0 to 2 %
  Steady, // a busy processor: near 70 %, a few percent of jitter
  Ragged, // swings over most of the scale every few samples
};

enum class Path {
  ChangedRows, // as the program runs
  Whole,       // the whole bitmap shown after every pulse
};

// The chart of the reference path.
class WholeShownChart : public ChartView {
public:
  using ChartView::ChartView;
  void Pulse() override
  {
    ChartView::Pulse();
    Draw(Bounds());
  }
};

// Readings from a table, so that a reading costs next to nothing.
class TableInfo : public MasterTarvoInfo {
public:
  explicit TableInfo(Curve curve)
  {
    infoCount = 1;
    infos = &record;
    unsigned noise = 12345;
    for (int i = 0; i < Count; ++i) {
      noise = noise * 1103515245u + 12345u;
      const float jitter = static_cast<float>((noise >> 16) % 1001) / 500.0f - 1; // -1..1
      readings[i] = curve == Curve::Idle     ? 1 + jitter
                    : curve == Curve::Steady ? 70 + 4 * jitter
                                             : 50 + 45 * std::sin(i * 0.37f) * std::cos(i * 0.05f);
    }
  }
  float GetValue(int) override { return readings[next++ % Count]; }

private:
  static constexpr int Count = 256;
  char name[5] = "Load";
  char category[10] = "Processor";
  char units[2] = "%";
  InfoRecord record{name, category, units, true, true, 100, 0, 0.1f};
  float readings[Count];
  unsigned next = 0;
};

void ChartPulse(benchmark::State& state, BRect windowFrame, BRect chartFrame, Curve curve,
                Path path, bigtime_t apart = 0, float scale = 1)
{
  HeadlessBackend::Default().SetScale(scale);
  BString whyNot;
  if (app_server_port().Open(whyNot) != B_OK) {
    state.SkipWithError(whyNot.String());
    return;
  }
  TableInfo info(curve);
  // The chart's trace lines stay out of the benchmark's report.
  std::cout.setstate(std::ios::failbit);
  auto* window = new BWindow(windowFrame, "bench_chart", B_TITLED_WINDOW, 0);
  ChartView* chart = path == Path::Whole
                       ? new WholeShownChart(BRect(0, 0, 0, 0), "chartView", &info, 0)
                       : new ChartView(BRect(0, 0, 0, 0), "chartView", &info, 0);
  chart->MoveTo(chartFrame.LeftTop());
  chart->ResizeTo(chartFrame.Width(), chartFrame.Height());
  window->AddChild(chart);
  window->Show();
  // The pulses come from the loop below, not from the window's thread.
  window->Lock();
  window->SetPulseRate(0);
  window->Unlock();
  // As the window's pulse: the chart's Pulse, then what it drew handed to
  // the server, which presents it.
  const auto pulse = [&] {
    window->Lock();
    chart->Pulse();
    window->Flush();
    window->Unlock();
    app_server_port().WaitForEvents(0);
  };
  // A full history first.
  for (int i = 0; i < ChartView::HistorySize; ++i)
    pulse();

  const std::int64_t allocations = AllocationCount();
  for (auto _ : state) {
    if (apart > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::microseconds(apart));
      state.ResumeTiming();
    }
    pulse();
  }
  state.counters["allocs/pulse"] = benchmark::Counter(
    static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);

  if (window->Lock())
    window->Quit();
  app_server_port().Close();
  HeadlessBackend::Default().SetScale(1);
  std::cout.clear();
}

// The memory traffic of a pulse that writes and shows its whole bitmap,
// with nothing else: the background written over the whole bitmap, the
// bitmap copied row by row into the window's frame, and the frame's chart
// area copied into the back-end's window, all at the sizes of a pulse
// (bitmap width by height in a window of windowWidth by windowHeight).
void PulseMemoryFloor(benchmark::State& state, int32 width, int32 height, int32 windowWidth,
                      int32 windowHeight)
{
  const auto words = [](int32 w, int32 h) { return static_cast<std::size_t>(w) * h; };
  std::vector<uint32> bitmap(words(width, height));
  std::vector<uint32> frame(words(windowWidth, windowHeight));
  std::vector<uint32> shown(words(windowWidth, windowHeight));
  const auto copyRows = [&](const uint32* from, int32 fromStride, uint32* to) {
    for (int32 y = 0; y < height; ++y)
      std::memcpy(to + static_cast<std::size_t>(y) * windowWidth,
                  from + static_cast<std::size_t>(y) * fromStride, words(width, 1) * 4);
  };
  uint32 grey = 0xc0c0c0;
  for (auto _ : state) {
    // As the chart writes its background.
    std::wmemset(reinterpret_cast<wchar_t*>(bitmap.data()), static_cast<wchar_t>(grey ^= 0x010101),
                 bitmap.size());
    copyRows(bitmap.data(), width, frame.data());
    copyRows(frame.data(), windowWidth, shown.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(PulseMemoryFloor, initial_window_671x246, 671, 246, 701, 301);
BENCHMARK_CAPTURE(PulseMemoryFloor, chart_1600x1000, 1570, 985, 1600, 1000);

constexpr BRect initialWindow(100, 100, 800, 400);
constexpr BRect initialChart(0, 22, 700, 282);
constexpr BRect largeWindow(0, 0, 1599, 1039);
constexpr BRect large(0, 0, 1599, 999);
// Each case on both paths, one after the other, so that their ratio is
// measured in the same minute.
#define CHART_PULSE(name, ...)                                                                    \
  BENCHMARK_CAPTURE(ChartPulse, name##_changed_rows, __VA_ARGS__, Path::ChangedRows);             \
  BENCHMARK_CAPTURE(ChartPulse, name##_whole, __VA_ARGS__, Path::Whole)
CHART_PULSE(initial_window_701x261_idle, initialWindow, initialChart, Curve::Idle);
CHART_PULSE(initial_window_701x261_steady, initialWindow, initialChart, Curve::Steady);
BENCHMARK_CAPTURE(ChartPulse, initial_window_701x261_steady_at_2x_changed_rows, initialWindow,
                  initialChart, Curve::Steady, Path::ChangedRows, 0, 2.0f);
BENCHMARK_CAPTURE(ChartPulse, initial_window_701x261_steady_at_2x_whole, initialWindow,
                  initialChart, Curve::Steady, Path::Whole, 0, 2.0f);
CHART_PULSE(initial_window_701x261_ragged, initialWindow, initialChart, Curve::Ragged);
BENCHMARK_CAPTURE(ChartPulse, initial_window_701x261_idle_every_100ms_changed_rows, initialWindow,
                  initialChart, Curve::Idle, Path::ChangedRows, 100000)
  ->Iterations(50);
BENCHMARK_CAPTURE(ChartPulse, initial_window_701x261_idle_every_100ms_whole, initialWindow,
                  initialChart, Curve::Idle, Path::Whole, 100000)
  ->Iterations(50);
CHART_PULSE(chart_1600x1000_steady, largeWindow, large, Curve::Steady);
CHART_PULSE(chart_1600x1000_ragged, largeWindow, large, Curve::Ragged);

} // namespace

BENCHMARK_MAIN();
