#pragma once

// A scrolling chart of one info: ten samples a second, newest at the right,
// drawn as a red area under the curve on a grey that brightens as the newest
// reading nears the info's top value. The chart draws into a bitmap of its
// own and shows it in a child view; both are rebuilt for the current size on
// every attach and resize, each rebuild taking one extra sample.
//
// Samples are stored as 1 - reading / top value: 0 at the top value, 1 at a
// reading of 0, unclamped. Drawing bounds them: a sample below 0 (a reading
// above the top value, +inf or one too large to scale among them) is drawn
// at the top, one above 1 at the bottom, and NaN as a reading of 0, so that
// no reading can reach a pixel unchecked. A reading that ends in an
// exception in the add-on counts as 0; the first such is reported on
// standard error.
//
// Every hook runs in the window's thread with the window locked. The trace
// lines on standard output are part of the chart's behaviour.

#include <array>
#include <memory>

#include <Bitmap.h>
#include <StringView.h>

#include "CircArray.h"
#include "MasterTarvoInfo.h"
#include "MonitorView.h"

class ChartView : public MonitorView {
public:
  // Samples kept, and points in the vertex buffer; both are allocated here
  // at their full size, so that a pulse allocates nothing.
  static constexpr int32 HistorySize = 1600;
  static constexpr int32 VertexCapacity = 1600;

  // Takes one reading of info (not kept in the history) and builds the
  // title and the scale labels. info is borrowed for the chart's whole life
  // and never freed.
  ChartView(BRect frame, const char* name, MasterTarvoInfo* info, int infoIndex);
  ~ChartView() override;

  // Builds the drawing surface for the current size, places the labels,
  // takes a sample and sets the window's pulse rate.
  void AttachedToWindow() override;
  // Shows the bitmap; the update rectangle does not matter.
  void Draw(BRect updateRect) override;
  // Writes the info's current value when the click lies inside the chart.
  void MouseDown(BPoint where) override;
  // Takes one sample and draws the history.
  void Pulse() override;
  // Rebuilds the drawing surface, as an attach does.
  void FrameResized(float width, float height) override;
  BView* GetPreferenceView() override;
  float GetValue() override;

  // Places the title and the five scale labels for the current size and
  // writes the labels' values: the top value, three quarters, half, a
  // quarter and 0, cut to whole numbers.
  void RedoLabels();

  // The samples as taken, newest first.
  const CircArray& History() const { return *history; }

  // The background word for the newest sample s: the grey (L, L, L) with a
  // zero fourth byte, L = 255 - trunc(0.25 * s * 255), so white at and above
  // the top value and L = 192 at and below a reading of 0. NaN counts as a
  // reading of 0.
  static uint32 BackgroundWord(float sample);
  // Fills points with the polygon of the history for a bitmap of width by
  // height pixels and returns the number of vertices used, at most
  // VertexCapacity. The sample of age k lies at x = width - k, at y = sample
  // times height (bounded to 0 to height); columns without a sample lie on
  // the bottom edge, y = height. A bitmap too wide for the buffer shows the
  // newest VertexCapacity - 3 samples and leaves the older columns on the
  // bottom edge.
  static int32 PlaceVertices(const CircArray& history, int32 width, int32 height,
                             BPoint* points);

private:
  void RebuildSurface();
  // Shows part (bitmap pixels) of the bitmap in bmpFloor, where the
  // bitmap's pixel (0, 0) is at bmpFloor's origin.
  void ShowBitmap(BRect part);
  // The info's reading, or 0 when the add-on throws.
  float Read();

  BStringView* titleView = nullptr;     // a child
  std::array<BStringView*, 5> labels{}; // children, the top label first
  float currentValue = 0;
  float topValue = 0;
  std::unique_ptr<CircArray> history;
  BView* bmpView = nullptr;  // belongs to bitmap
  BView* bmpFloor = nullptr; // a child, shows bitmap
  std::unique_ptr<BPoint[]> points; // VertexCapacity vertices
  std::unique_ptr<BBitmap> bitmap;  // null while the chart is too small for one
  // What the bitmap holds above row curveTop: the background word
  // filledWord. curveTop is the first row the last polygon could reach; 0
  // for a new bitmap, so that its first pulse fills all of it.
  uint32 filledWord = 0;
  int32 curveTop = 0;
  float pulseRate = 0;
  int32 infoIndex = 0;
  MasterTarvoInfo* info = nullptr; // borrowed
  bool readFailed = false;         // reported once
};
