#include "ChartView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <limits>

#include <Window.h>

namespace {

// The integer part of value. A float beyond int32 would make the
// conversion undefined: such values stop at the range's ends, and NaN
// (from an info's top value) counts as 0.
int32 Truncated(double value)
{
  if (std::isnan(value))
    return 0;
  return static_cast<int32>(std::clamp(value, double{std::numeric_limits<int32>::min()},
                                       double{std::numeric_limits<int32>::max()}));
}

// A sample as drawn: between the top (0) and the bottom (1). A reading too
// large to scale (+inf, or one whose division by the top value overflows)
// gives -inf and fills the chart; -inf readings lie on the bottom. NaN
// carries no position and is drawn as a reading of 0.
float Drawn(float sample)
{
  if (std::isnan(sample))
    return 1;
  return std::clamp(sample, 0.0f, 1.0f);
}

} // namespace

ChartView::ChartView(BRect frame, const char* name, MasterTarvoInfo* info, int infoIndex)
    : MonitorView(frame, name)
{
  std::cout << "ChartView::ChartView()\n";
  history = std::make_unique<CircArray>(HistorySize);
  this->info = info;
  this->infoIndex = infoIndex;
  std::cout << "infoIndex = " << infoIndex << "\n";
  topValue = info->TopValue(infoIndex);
  currentValue = Read() / topValue;
  pulseRate = 100000;
  points = std::make_unique<BPoint[]>(VertexCapacity);

  titleView = new BStringView(BRect(31, 0, Bounds().right, 15), "titleView", info->Name(infoIndex),
                              B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
  AddChild(titleView);
  for (BStringView*& label : labels) {
    label = new BStringView(BRect(0, 16, 30, 30), "", "", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    label->SetAlignment(B_ALIGN_RIGHT);
    AddChild(label);
  }
}

ChartView::~ChartView()
{
  std::cout << "ChartView::~ChartView()\n";
  RemoveSelf();
  bitmap.reset();
  bmpView = nullptr;
  history.reset();
  points.reset();
}

void ChartView::AttachedToWindow()
{
  std::cout << "ChartView::AttachedToWindow()\n";
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  RebuildSurface();
}

void ChartView::FrameResized(float, float)
{
  RedoLabels();
  RebuildSurface();
}

void ChartView::RebuildSurface()
{
  const BRect bounds = Bounds();
  if (bmpFloor != nullptr) {
    RemoveChild(bmpFloor);
    delete bmpFloor;
  }
  bmpFloor = new BView(BRect(31, 15, bounds.right, bounds.bottom - 1), "bmpFloor",
                       B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
  AddChild(bmpFloor);

  const BRect r(0, 0, bounds.right - 30, bounds.bottom - 15);
  bitmap.reset();
  bmpView = nullptr;
  curveTop = 0;
  // A chart too small for a bitmap keeps sampling and draws nothing.
  if (r.right >= 0 && r.bottom >= 0)
    bitmap = std::make_unique<BBitmap>(r, B_RGB32, true);
  if (bitmap != nullptr && !bitmap->IsValid())
    bitmap.reset();
  if (bitmap != nullptr) {
    bmpView = new BView(r, "bmpView", B_FOLLOW_NONE, B_WILL_DRAW);
    bmpView->SetHighColor(255, 0, 0, 0);
    bitmap->AddChild(bmpView);
  }
  bmpFloor->SetViewColor(B_TRANSPARENT_32_BIT);

  RedoLabels();
  Pulse();
  if (BWindow* window = Window())
    window->SetPulseRate(static_cast<bigtime_t>(pulseRate));
}

void ChartView::RedoLabels()
{
  std::cout << "ChartView::RedoLabels()\n";
  const BRect bounds = Bounds();
  titleView->MoveTo(31, 0);
  titleView->ResizeTo(bounds.right, 15);
  const int32 step = Truncated(bounds.bottom - 15) / 4;
  for (int32 i = 0; i < 5; ++i) {
    float y = 16;
    if (i == 4)
      y = bounds.bottom - 15;
    else if (i > 0)
      y = static_cast<float>(8 + i * step);
    labels[i]->MoveTo(0, y);
    char text[16];
    std::snprintf(text, sizeof text, "%d", Truncated(0.25 * topValue * (4 - i)));
    labels[i]->SetText(text);
  }
}

void ChartView::Pulse()
{
  const float v = Read();
  currentValue = v;
  const float s = 1 - v / topValue;
  history->Add(s);
  if (bitmap == nullptr)
    return;

  const BRect bounds = bitmap->Bounds();
  const auto w = static_cast<int32>(1 + bounds.right - bounds.left);
  const auto h = static_cast<int32>(1 + bounds.bottom - bounds.top);
  const uint32 background = BackgroundWord(s);
  const int32 count = PlaceVertices(*history, w, h, points.get());
  // The rows the curve can touch, this pulse's or the last one's. Above
  // them the bitmap holds nothing but the background, so when that is the
  // same grey as before, writing the words from the first of those rows
  // on leaves every word of the bitmap as the whole fill would, and only
  // those rows change.
  float top = static_cast<float>(h);
  for (int32 i = 0; i < count; ++i)
    top = std::min(top, points[i].y);
  const auto reach = static_cast<int32>(top);
  const int32 firstRow = background == filledWord ? std::min(reach, curveTop) : 0;
  // The background is written straight into the pixels, not drawn: the
  // words of the bitmap are one run. wchar_t is a 32-bit word here, and
  // glibc's wmemset the fastest way to repeat one.
  static_assert(sizeof(wchar_t) == sizeof(uint32));
  const int32 words = bitmap->BitsLength() / 4;
  const int32 skipped = std::min(words, firstRow * (bitmap->BytesPerRow() / 4));
  std::wmemset(static_cast<wchar_t*>(bitmap->Bits()) + skipped, static_cast<wchar_t>(background),
               static_cast<std::size_t>(words - skipped));
  filledWord = background;
  curveTop = reach;
  if (bitmap->Lock()) {
    bmpView->FillPolygon(points.get(), count, B_SOLID_HIGH);
    bmpView->Sync();
    bitmap->Unlock();
  }
  // The rows above were shown as they are.
  ShowBitmap(BRect(0, static_cast<float>(firstRow), static_cast<float>(w - 1),
                   static_cast<float>(h - 1)));
}

uint32 ChartView::BackgroundWord(float sample)
{
  // c within 0..63 keeps the grey in its byte: a reading above the top
  // value would otherwise carry into the neighbouring bytes.
  const auto c = static_cast<uint32>(0.25 * Drawn(sample) * 255);
  return (255 - c) * 0x010101u;
}

int32 ChartView::PlaceVertices(const CircArray& history, int32 width, int32 height,
                               BPoint* points)
{
  const auto bottom = static_cast<float>(height);
  const int32 last = std::min(width, VertexCapacity - 2);
  for (int32 k = last; k >= 1; --k) {
    const float y = k < history.Size() ? Drawn(history[k]) * bottom : bottom;
    points[k] = BPoint(static_cast<float>(width - k), y);
  }
  // Too wide for the buffer: the last vertex drops to the bottom edge, so
  // the columns left of it lie there as columns without samples do.
  if (last < width)
    points[last].y = bottom;
  points[0] = BPoint(static_cast<float>(width - 1), bottom);
  points[last + 1] = BPoint(0, bottom);
  return last + 2;
}

void ChartView::Draw(BRect)
{
  if (bitmap != nullptr)
    ShowBitmap(bitmap->Bounds());
}

void ChartView::ShowBitmap(BRect part)
{
  if (bitmap != nullptr && bmpFloor != nullptr)
    bmpFloor->DrawBitmap(bitmap.get(), part, part);
}

void ChartView::MouseDown(BPoint where)
{
  std::cout << "ChartView::MouseDown()\n";
  // Inside the chart's own bounds, wherever the chart sits in its window.
  if (!Bounds().Contains(where))
    return;
  std::cout << static_cast<double>(Read()) << "\n";
}

float ChartView::Read()
{
  try {
    return info->GetValue(infoIndex);
  } catch (...) {
    if (!readFailed) {
      const char* name = info->Name(infoIndex);
      std::cerr << "Vantler: the info \"" << (name != nullptr ? name : "")
                << "\" failed to give a reading; its chart shows 0 instead" << std::endl;
    }
    readFailed = true;
    return 0;
  }
}

BView* ChartView::GetPreferenceView()
{
  return nullptr;
}

float ChartView::GetValue()
{
  return 0.5f;
}
