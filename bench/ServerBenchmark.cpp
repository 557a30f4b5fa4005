// Handing a frame's damage to the display server and presenting it: one
// round of the display thread, which presents the damage from the window's
// frame in the back-end's window. The same source builds bench_server on the
// headless back-end (the copies alone) and bench_server_x11 on X11 (run that
// one under Xvfb or on a desktop; without a display it skips). On X11 a round
// sends the puts only once the server has finished reading the last ones,
// so it measures the display thread's side alone; bench/measure-program.sh
// gives the cost of the whole program and of the X server.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "AllocationCounter.h"
#include "DisplayServer.h"
#include "FrameBuffer.h"

namespace {

constexpr int32 Width = 1600;
constexpr int32 Height = 1000;

class IgnoringSink : public WindowSink {
public:
  void DeliverInput(const InputEvent&) override {}
};

// Posts the dirty rectangle of a 1600 by 1000 window and serves one round,
// each iteration; with post false, serves rounds for a window that draws
// nothing.
void Present(benchmark::State& state, BRect dirty, bool post)
{
  DisplayServer server(MakeDisplayBackend());
  BString whyNot;
  if (server.Open(whyNot) != B_OK) {
    state.SkipWithError(whyNot.String());
    return;
  }
  IgnoringSink sink;
  WindowSpec windowSpec;
  windowSpec.frame = BRect(0, 0, Width - 1, Height - 1);
  windowSpec.title = "bench_server";
  int32 window = server.CreateWindow(windowSpec, &sink);
  server.ShowWindow(window);
  auto frame = std::make_shared<FrameBuffer>();
  frame->BeginDrawing();
  const bool sized = frame->Resize(Width, Height);
  if (sized)
    std::fill_n(reinterpret_cast<uint32*>(frame->Pixels()), Width * Height, 0x336699u);
  frame->Finish();
  if (!sized) {
    state.SkipWithError("no memory for the frame");
    return;
  }
  server.PostFrame(window, frame, windowSpec.frame);
  server.WaitForEvents(0);

  int64_t allocations = AllocationCount();
  for (auto _ : state) {
    if (post)
      server.PostFrame(window, frame, dirty);
    server.WaitForEvents(0);
  }
  state.counters["allocs/iter"] = benchmark::Counter(
      static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
  if (post)
    state.SetBytesProcessed(state.iterations() * (dirty.IntegerWidth() + 1) *
                            (dirty.IntegerHeight() + 1) * 4);
  server.DestroyWindow(window);
  server.Close();
}

void BM_PresentFullWindow(benchmark::State& state)
{
  Present(state, BRect(0, 0, Width - 1, Height - 1), true);
}

void BM_PresentDirtyRect(benchmark::State& state)
{
  Present(state, BRect(700, 400, 899, 584), true); // 200 by 185 pixels
}

void BM_ServeIdleWindow(benchmark::State& state)
{
  Present(state, BRect(), false);
}

} // namespace

BENCHMARK(BM_PresentFullWindow);
BENCHMARK(BM_PresentDirtyRect);
BENCHMARK(BM_ServeIdleWindow);

BENCHMARK_MAIN();
