// The chart: its trace, labels, samples, the grey and the polygon it draws,
// its drawing surface across attaches and resizes, and the pixels it puts on
// the headless display.

#include <ChartView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <InterfaceDefs.h>
#include <Window.h>

#include "HeadlessDisplay.h"
#include "ScriptedInfo.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

constexpr uint32 red = 0xff0000;
constexpr uint32 white = 0xffffff;

// The chart as the main window makes it: an empty frame, then placed.
ChartView* NewChart(ScriptedInfo& info, BRect frame, int infoIndex = 1)
{
  CaptureStdout();
  auto* chart = new ChartView(BRect(0, 0, 0, 0), "chartView", &info, infoIndex);
  chart->MoveTo(frame.LeftTop());
  chart->ResizeTo(frame.Width(), frame.Height());
  GetCapturedStdout();
  return chart;
}

template <typename F>
std::string Output(F f)
{
  CaptureStdout();
  f();
  return GetCapturedStdout();
}

BStringView* Label(const ChartView* chart, int i)
{
  return static_cast<BStringView*>(chart->ChildAt(1 + i));
}

std::vector<std::string> LabelTexts(const ChartView* chart)
{
  std::vector<std::string> texts;
  for (int i = 0; i < 5; ++i)
    texts.emplace_back(Label(chart, i)->Text());
  return texts;
}

std::vector<BView*> Named(const BView* parent, const char* name)
{
  std::vector<BView*> found;
  for (int32 i = 0; i < parent->CountChildren(); ++i)
    if (std::string(parent->ChildAt(i)->Name()) == name)
      found.push_back(parent->ChildAt(i));
  return found;
}

std::string Describe(BRect r)
{
  return "BRect(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

CircArray History(std::vector<float> samples)
{
  CaptureStdout();
  CircArray history(ChartView::HistorySize);
  for (float s : samples)
    history.Add(s);
  GetCapturedStdout();
  return history;
}

TEST(ChartView, ConstructionTakesOneReadingAndBuildsTitleAndLabels)
{
  ScriptedInfo info(100, 40);
  ChartView* chart = nullptr;
  const std::string trace =
    Output([&] { chart = new ChartView(BRect(0, 0, 0, 0), "chartView", &info, 1); });
  EXPECT_EQ(trace, "ChartView::ChartView()\nCircArray::CircArray(int)\ninfoIndex = 1\n");
  EXPECT_EQ(info.Calls(), 1);
  EXPECT_EQ(info.LastIndex(), 1);
  EXPECT_EQ(chart->History().Size(), 0);

  EXPECT_EQ(chart->ResizingMode(), B_FOLLOW_ALL_SIDES);
  EXPECT_EQ(chart->Flags(), B_WILL_DRAW | B_PULSE_NEEDED | B_FRAME_EVENTS);
  ASSERT_EQ(chart->CountChildren(), 6);
  auto* title = static_cast<BStringView*>(chart->ChildAt(0));
  EXPECT_STREQ(title->Name(), "titleView");
  EXPECT_STREQ(title->Text(), "Load");
  EXPECT_EQ(title->ResizingMode(), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Label(chart, i)->Frame(), BRect(0, 16, 30, 30));
    EXPECT_EQ(Label(chart, i)->Alignment(), B_ALIGN_RIGHT);
    EXPECT_STREQ(Label(chart, i)->Text(), "");
  }
  EXPECT_EQ(chart->GetValue(), 0.5f);
  EXPECT_EQ(chart->GetPreferenceView(), nullptr);

  // Never attached: no surface to free.
  EXPECT_EQ(Output([&] { delete chart; }), "ChartView::~ChartView()\nDestructing CircArray...\n");
  EXPECT_EQ(info.Calls(), 1);
}

TEST(ChartView, LabelsShowTheScaleCutToWholeNumbers)
{
  struct Case {
    const char* name;
    float top;
    std::vector<std::string> want; // top label first
  };
  const Case cases[] = {
    {"top 100", 100, {"100", "75", "50", "25", "0"}},
    {"top 250", 250, {"250", "187", "125", "62", "0"}},
    {"top 1", 1, {"1", "0", "0", "0", "0"}},
    {"negative top", -100, {"-100", "-75", "-50", "-25", "0"}},
    {"top 0", 0, {"0", "0", "0", "0", "0"}},
    // Beyond int32 the labels stop at its ends rather than overflow.
    {"huge top", 1e20f, {"2147483647", "2147483647", "2147483647", "2147483647", "0"}},
    {"infinite top", inf, {"2147483647", "2147483647", "2147483647", "2147483647", "0"}},
    {"NaN top", nan, {"0", "0", "0", "0", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInfo info(c.top);
    std::unique_ptr<ChartView> chart(NewChart(info, BRect(0, 0, 229, 199)));
    EXPECT_EQ(Output([&] { chart->RedoLabels(); }), "ChartView::RedoLabels()\n");
    EXPECT_EQ(LabelTexts(chart.get()), c.want);
    CaptureStdout();
    chart.reset();
    GetCapturedStdout();
  }
}

TEST(ChartView, LabelsSitAtTheQuarterLinesOfTheChartArea)
{
  struct Case {
    float right, bottom;
    std::vector<float> tops;
  };
  const Case cases[] = {
    {229, 199, {16, 54, 100, 146, 184}}, // step 46
    {700, 263, {16, 70, 132, 194, 248}}, // the initial window's chart: step 62
    {229, 10, {16, 7, 6, 5, -5}},        // lower than the title: step -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bottom);
    ScriptedInfo info(100);
    std::unique_ptr<ChartView> chart(NewChart(info, BRect(0, 0, c.right, c.bottom)));
    Output([&] { chart->RedoLabels(); });
    EXPECT_EQ(chart->ChildAt(0)->Frame(), BRect(31, 0, 31 + c.right, 15));
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Label(chart.get(), i)->Frame(), BRect(0, c.tops[i], 30, c.tops[i] + 14));
    }
    CaptureStdout();
    chart.reset();
    GetCapturedStdout();
  }
}

TEST(ChartView, BackgroundGreyFollowsTheNewestSample)
{
  struct Case {
    const char* name;
    float sample;
    uint32 level;
  };
  const Case cases[] = {
    {"at the top value", 0, 255},
    {"a quarter below", 0.25f, 240},
    {"half", 0.5f, 224},
    {"a reading of 0", 1, 192},
    {"cut, not rounded", 0.1f, 249}, // c = 6.375
    // A reading above the top value stays white instead of carrying into
    // the neighbouring bytes (which gave 0x010c0c0b for -0.2).
    {"a fifth above the top", -0.2f, 255},
    {"twice the top", -1, 255},
    {"far above the top", -1e30f, 255},
    {"a negative reading", 1.5f, 192},
    {"far below", 1e30f, 192},
    // NaN carries no position: a reading of 0. An infinite reading (or
    // one whose scaling overflows) is a full chart.
    {"NaN", nan, 192},
    {"infinite above", -inf, 255},
    {"infinite below", inf, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChartView::BackgroundWord(c.sample), c.level * 0x010101u);
  }
}

TEST(ChartView, BackgroundIsAlwaysAGreyBetweenTheEnds)
{
  uint32 previous = ChartView::BackgroundWord(-100);
  for (float s = -100; s <= 100; s += 0.01f) {
    const uint32 word = ChartView::BackgroundWord(s);
    const uint32 level = word & 0xff;
    ASSERT_EQ(word, level * 0x010101u) << "sample " << s;
    ASSERT_GE(level, 192u) << "sample " << s;
    ASSERT_LE(level, 255u) << "sample " << s;
    // Darker as the reading falls, never lighter.
    ASSERT_LE(word, previous) << "sample " << s;
    previous = word;
  }
}

TEST(ChartView, VerticesOfAShortHistory)
{
  // Oldest first: ages 2, 1, 0.
  const CircArray history = History({0.5f, 0.25f, 0.75f});
  std::vector<BPoint> points(ChartView::VertexCapacity, BPoint(-7, -7));
  const int32 count = ChartView::PlaceVertices(history, 200, 185, points.data());
  ASSERT_EQ(count, 202);
  EXPECT_EQ(points[0], BPoint(199, 185));
  EXPECT_EQ(points[1], BPoint(199, 0.25f * 185));
  EXPECT_EQ(points[2], BPoint(198, 0.5f * 185));
  for (int32 k = 3; k <= 200; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(points[k], BPoint(static_cast<float>(200 - k), 185));
  }
  EXPECT_EQ(points[201], BPoint(0, 185));
  EXPECT_EQ(points[202], BPoint(-7, -7)); // past the polygon: untouched
}

TEST(ChartView, VerticesStayInsideTheBitmapAndTheBuffer)
{
  std::vector<float> full(ChartView::HistorySize, 0.5f);
  struct Case {
    const char* name;
    std::vector<float> samples; // oldest first
    int32 width, height;
    int32 count;
    std::vector<std::pair<int32, BPoint>> want; // vertex index, vertex
  };
  const Case cases[] = {
    {"samples outside the scale are drawn at its edges", {0, -0.2f, 1e30f, -1e30f, 1.5f, 0}, 200,
     185, 202,
     {{1, BPoint(199, 185)}, {2, BPoint(198, 0)}, {3, BPoint(197, 185)}, {4, BPoint(196, 0)},
      {5, BPoint(195, 0)}, {6, BPoint(194, 185)}}},
    {"NaN lies on the bottom, infinite samples at the ends", {inf, nan, -inf, 0}, 200, 185, 202,
     {{1, BPoint(199, 0)}, {2, BPoint(198, 185)}, {3, BPoint(197, 185)}}},
    {"one pixel wide", {0, 0, 0}, 1, 1, 3, {{0, BPoint(0, 1)}, {1, BPoint(0, 0)}, {2, BPoint(0, 1)}}},
    {"exactly as wide as the buffer allows", full, 1598, 100, 1600,
     {{1, BPoint(1597, 50)}, {1598, BPoint(0, 50)}, {1599, BPoint(0, 100)}}},
    {"wider: the newest 1597 samples, then the bottom edge", full, 1770, 100, 1600,
     {{1, BPoint(1769, 50)}, {1597, BPoint(173, 50)}, {1598, BPoint(172, 100)},
      {1599, BPoint(0, 100)}}},
    {"far wider", full, 32767, 100, 1600,
     {{1597, BPoint(31170, 50)}, {1598, BPoint(31169, 100)}, {1599, BPoint(0, 100)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CircArray history = History(c.samples);
    // Exactly the buffer's size, so that a write past it is caught.
    std::vector<BPoint> points(ChartView::VertexCapacity);
    const int32 count = ChartView::PlaceVertices(history, c.width, c.height, points.data());
    ASSERT_EQ(count, c.count);
    EXPECT_EQ(points[0], BPoint(static_cast<float>(c.width - 1), static_cast<float>(c.height)));
    EXPECT_EQ(points[count - 1], BPoint(0, static_cast<float>(c.height)));
    for (int32 k = 0; k < count; ++k) {
      ASSERT_TRUE(points[k].x >= 0 && points[k].x <= c.width - 1) << k;
      ASSERT_TRUE(points[k].y >= 0 && points[k].y <= c.height) << k;
    }
    for (const auto& [k, point] : c.want)
      EXPECT_EQ(points[k], point) << "vertex " << k;
  }
}

class ChartWindowTest : public ::testing::Test {
protected:
  HeadlessDisplay display;
};

TEST_F(ChartWindowTest, SamplesAreStoredUnclampedAsTaken)
{
  struct Case {
    const char* name;
    float top;
    float reading;
    float sample; // NaN: the sample must be NaN
  };
  const Case cases[] = {
    {"at the top value", 100, 100, 0},
    {"zero", 100, 0, 1},
    {"twice the top value", 100, 200, -1},
    {"above the top value", 100, 120, 1.0f - 120.0f / 100.0f},
    {"negative", 100, -50, 1.5f},
    {"top 0, a positive reading", 0, 5, -inf},
    {"top 0, a negative reading", 0, -5, inf},
    {"top 0, zero", 0, 0, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInfo info(c.top);
    auto* window = new BWindow(BRect(0, 0, 299, 249), "samples", B_TITLED_WINDOW, 0);
    ChartView* chart = NewChart(info, BRect(0, 0, 229, 199));
    Output([&] { window->AddChild(chart); });
    info.Queue({c.reading});
    chart->Pulse();
    ASSERT_EQ(chart->History().Size(), 2);
    if (std::isnan(c.sample))
      EXPECT_TRUE(std::isnan(chart->History()[0]));
    else
      EXPECT_EQ(chart->History()[0], c.sample);
    Output([&] { QuitWindow(window); });
  }
}

TEST_F(ChartWindowTest, EachAttachAndResizeRebuildsOneSurfaceAndTakesOneSample)
{
  ScriptedInfo info(100);
  auto* window = new BWindow(BRect(0, 0, 399, 299), "rebuilds", B_TITLED_WINDOW, 0);
  ChartView* chart = NewChart(info, BRect(0, 19, 229, 218));
  ASSERT_EQ(info.Calls(), 1);

  EXPECT_EQ(Output([&] { window->AddChild(chart); }),
            "ChartView::AttachedToWindow()\nChartView::RedoLabels()\n");
  EXPECT_EQ(chart->History().Size(), 1);
  EXPECT_EQ(info.Calls(), 2);
  EXPECT_EQ(window->PulseRate(), 100000);
  EXPECT_EQ(chart->ViewColor(), ui_color(B_PANEL_BACKGROUND_COLOR));
  EXPECT_EQ(LabelTexts(chart), (std::vector<std::string>{"100", "75", "50", "25", "0"}));
  std::vector<BView*> floors = Named(chart, "bmpFloor");
  ASSERT_EQ(floors.size(), 1u);
  EXPECT_EQ(floors[0]->Frame(), BRect(31, 15, 229, 198)) << Describe(floors[0]->Frame());
  EXPECT_EQ(floors[0]->ViewColor(), B_TRANSPARENT_32_BIT);
  EXPECT_EQ(floors[0]->ResizingMode(), B_FOLLOW_ALL_SIDES);
  EXPECT_EQ(chart->ChildAt(chart->CountChildren() - 1), floors[0]);

  EXPECT_EQ(Output([&] { chart->ResizeTo(249, 219); }),
            "ChartView::RedoLabels()\nChartView::RedoLabels()\n");
  EXPECT_EQ(chart->History().Size(), 2);
  floors = Named(chart, "bmpFloor");
  ASSERT_EQ(floors.size(), 1u);
  EXPECT_EQ(floors[0]->Frame(), BRect(31, 15, 249, 218)) << Describe(floors[0]->Frame());

  // The main window's layout: out, placed, in again; and the window's resizes.
  window->SetPulseRate(0);
  for (int round = 0; round < 3; ++round) {
    const float right = 150.0f + 40 * round, bottom = 120.0f + 30 * round;
    Output([&] {
      window->RemoveChild(chart);
      chart->ResizeTo(right, bottom);
      window->AddChild(chart);
      chart->ResizeTo(right + 10, bottom + 10);
    });
    floors = Named(chart, "bmpFloor");
    ASSERT_EQ(floors.size(), 1u);
    EXPECT_EQ(floors[0]->Frame(), BRect(31, 15, right + 10, bottom + 9))
      << Describe(floors[0]->Frame());
  }
  EXPECT_EQ(chart->History().Size(), 2 + 3 * 2);
  EXPECT_EQ(info.Calls(), 1 + 2 + 3 * 2);
  EXPECT_EQ(window->PulseRate(), 100000);
  EXPECT_EQ(chart->CountChildren(), 7);

  // The window's teardown destroys the chart; the info stays with its owner.
  EXPECT_EQ(Output([&] { QuitWindow(window); }),
            "ChartView::~ChartView()\nDestructing CircArray...\n");
  EXPECT_EQ(info.GetValue(1), 0.0f);
}

TEST_F(ChartWindowTest, ChartsTooSmallForABitmapOnlySample)
{
  struct Case {
    const char* name;
    float right, bottom;
  };
  const Case cases[] = {
    {"narrower than the labels", 20, 100},
    {"a fraction too narrow", 29.5f, 100},
    {"lower than the title", 100, 10},
    {"both", 10, 5},
    {"no size at all", 0, 0},
    {"a bitmap of one pixel", 30, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInfo info(100, 60);
    auto* window = new BWindow(BRect(0, 0, 299, 249), "small", B_TITLED_WINDOW, 0);
    ChartView* chart = NewChart(info, BRect(0, 0, c.right, c.bottom));
    Output([&] {
      window->AddChild(chart);
      for (int i = 0; i < 3; ++i)
        chart->Pulse();
      chart->Draw(chart->Bounds());
      chart->ResizeTo(c.right + 0.25f, c.bottom); // still too small
    });
    EXPECT_EQ(chart->History().Size(), 1 + 3 + 1);
    EXPECT_EQ(Named(chart, "bmpFloor").size(), 1u);
    EXPECT_EQ(window->PulseRate(), 100000);
    // Big enough again: the chart draws.
    Output([&] { chart->ResizeTo(229, 199); });
    EXPECT_EQ(Named(chart, "bmpFloor").size(), 1u);
    EXPECT_EQ(chart->History().Size(), 1 + 3 + 1 + 1);
    Output([&] { QuitWindow(window); });
  }
}

// A chart alone in a shown window, frozen after the queued readings: the
// window's own pulses are stopped, then the chart takes the readings.
class ShownChart {
public:
  ShownChart(ScriptedInfo& info, BRect windowFrame, BRect chartFrame, const char* title)
      : info(info), window(new RecordingWindow(windowFrame, title, trace))
  {
    chart = NewChart(info, chartFrame);
    Output([&] { window->AddChild(chart); });
    window->Show();
    id = ServerWindow(title);
  }
  ~ShownChart() { Output([&] { QuitWindow(window); }); }
  ShownChart(const ShownChart&) = delete;
  ShownChart& operator=(const ShownChart&) = delete;

  void Take(std::vector<float> readings)
  {
    Locked(window, [&] {
      window->SetPulseRate(0);
      const std::size_t count = readings.size();
      info.Queue(std::move(readings));
      for (std::size_t i = 0; i < count; ++i)
        chart->Pulse();
      window->Flush();
      // An update after the pulses, as the window's first one may come (it
      // painted the title's bottom row over the chart area's top row).
      chart->Invalidate();
    });
    EXPECT_TRUE(Settled(window));
  }

  ScriptedInfo& info;
  Trace trace;
  RecordingWindow* window;
  ChartView* chart = nullptr;
  int32 id = 0;
};

struct Pixel {
  int32 x, y; // window coordinates
  uint32 rgb;
};

std::string Hex(uint32 rgb)
{
  char text[16];
  std::snprintf(text, sizeof text, "0x%06x", rgb);
  return text;
}

// Waits until the window shows every pixel as wanted, then reports each one
// that differs.
void ExpectPixels(int32 id, const std::vector<Pixel>& want)
{
  WaitFor([&] {
    const HeadlessFrame frame = Headless().FrameOf(id);
    for (const Pixel& p : want)
      if (p.x >= frame.width || p.y >= frame.height || frame.At(p.x, p.y) != p.rgb)
        return false;
    return true;
  });
  const HeadlessFrame frame = Headless().FrameOf(id);
  for (const Pixel& p : want) {
    ASSERT_LT(p.x, frame.width);
    ASSERT_LT(p.y, frame.height);
    EXPECT_EQ(Hex(frame.At(p.x, p.y)), Hex(p.rgb)) << "at " << p.x << "," << p.y;
  }
}

TEST_F(ChartWindowTest, PresentedFrameIsRedBelowTheCurveAndGreyAbove)
{
  constexpr uint32 grey224 = 0xe0e0e0, grey192 = 0xc0c0c0;
  // The chart spans 0, 0 to 229, 199 of its window: its chart area is
  // 31, 15 to 229, 198, the bitmap 200 by 185 pixels. The sample of age k
  // is in the bitmap's column 200 - k, window column 231 - k; age 1 falls on
  // the bitmap's hidden last column. A lone sample at the top value is a
  // spike whose tip, on the top row, has no width: its red starts a row lower.
  struct Case {
    const char* name;
    float top;
    std::vector<float> readings; // oldest first, after the attach's reading of 0
    float windowRight;
    std::vector<Pixel> want;
  };
  const Case cases[] = {
    {"a reading above the top value keeps the grey white",
     100,
     {50, 100, 0, 25, 120},
     229,
     {
       {229, 15, white}, {229, 198, white}, // age 2, a reading of 0
       {228, 16, red}, {228, 198, red},     // age 3, at the top value
       {227, 107, white}, {227, 108, red},  // age 4, half: from bitmap row 93
       {131, 15, white}, {131, 198, white}, // older: no samples, on the bottom
       {31, 15, white},
     }},
    {"the grey follows the newest sample",
     100,
     {50, 100, 0, 25, 120, 50},
     229,
     {
       {229, 153, grey224}, {229, 154, red}, {229, 198, red}, // age 2, 25: from row 139
       {228, 15, grey224}, {228, 198, grey224},               // age 3, 0
       {227, 16, red},                                        // age 4, 100
       {226, 107, grey224}, {226, 108, red},                  // age 5, 50
       {131, 15, grey224}, {131, 198, grey224},
     }},
    // Over a top value of 0 a positive reading is too large to scale and
    // fills its column; zero (NaN) and negative readings lie on the bottom.
    {"a top value of 0",
     0,
     {5, 0, -5, 5, 0},
     229,
     {{229, 15, grey192}, {229, 198, grey192}, {228, 198, grey192}, {227, 16, red},
      {227, 198, red}, {226, 198, grey192}, {131, 100, grey192}}},
    // +inf, and a reading whose division by the top value overflows, fill
    // their columns.
    {"readings too large to scale",
     1e-3f,
     {inf, 3e38f, 0, 0},
     229,
     {{229, 16, red}, {229, 198, red}, {228, 16, red}, {228, 198, red}, {227, 100, grey192}}},
    {"readings far outside the scale",
     100,
     {1e30f, -1e30f, 1e30f, 1e30f},
     229,
     {{229, 15, white}, {229, 198, white}, {228, 16, red}, {228, 198, red}, {227, 15, white}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInfo info(c.top);
    ShownChart shown(info, BRect(0, 0, c.windowRight, 199), BRect(0, 0, 229, 199), c.name);
    ASSERT_NE(shown.id, 0);
    const std::vector<BView*> floors = Named(shown.chart, "bmpFloor");
    ASSERT_EQ(floors.size(), 1u);
    EXPECT_EQ(floors[0]->Frame(), BRect(31, 15, 229, 198));
    shown.Take(c.readings);
    ExpectPixels(shown.id, c.want);
  }
}

TEST_F(ChartWindowTest, ChartWiderThanTheVertexBufferLeavesTheOldestColumnsOnTheBottom)
{
  // 1800 pixels wide: a bitmap of 1770 columns, more than the 1598 the
  // buffer can follow. A full history at the top value, the newest at half.
  constexpr uint32 grey224 = 0xe0e0e0;
  ScriptedInfo info(100);
  ShownChart shown(info, BRect(0, 0, 1799, 199), BRect(0, 0, 1799, 199), "wide");
  ASSERT_NE(shown.id, 0);
  std::vector<float> readings(ChartView::HistorySize - 1, 100);
  readings.push_back(50);
  shown.Take(readings);
  // Age k is in window column 1801 - k: ages 2 to 1597 are drawn.
  ExpectPixels(shown.id, {{1799, 15, red}, {1000, 100, red}, {204, 15, red}, {204, 198, red},
                          {203, 15, grey224}, {203, 198, grey224}, {31, 100, grey224}});
}

TEST_F(ChartWindowTest, ClicksInsideTheChartWriteTheValue)
{
  // Placed away from the window's origin, so that the chart's coordinates
  // and its frame differ.
  ScriptedInfo info(100, 42.5f);
  ShownChart shown(info, BRect(0, 0, 599, 299), BRect(300, 50, 529, 249), "clicks");
  ASSERT_NE(shown.id, 0);
  const std::string down = "input " + Code(B_MOUSE_DOWN);

  // The chart's own pixels: between the top two labels, and its bottom row.
  int32 clicks = 0;
  for (BPoint where : {BPoint(310, 90), BPoint(305, 249)}) {
    SCOPED_TRACE(where.y);
    CaptureStdout();
    Headless().InjectMouseDown(shown.id, where, B_PRIMARY_MOUSE_BUTTON);
    Headless().InjectMouseUp(shown.id, where);
    ++clicks;
    EXPECT_TRUE(WaitFor([&] { return shown.trace.Count(down) == clicks; }));
    EXPECT_EQ(GetCapturedStdout(), "ChartView::MouseDown()\n42.5\n");
  }

  // Outside its bounds (as when the chart holds the pointer): the trace line only.
  Locked(shown.window, [&] {
    for (BPoint where : {BPoint(-1, 40), BPoint(230, 40), BPoint(10, 200)}) {
      SCOPED_TRACE(where.x);
      EXPECT_EQ(Output([&] { shown.chart->MouseDown(where); }), "ChartView::MouseDown()\n");
    }
    EXPECT_EQ(Output([&] { shown.chart->MouseDown(BPoint(229, 199)); }),
              "ChartView::MouseDown()\n42.5\n");
  });
}

TEST_F(ChartWindowTest, WindowPulsesDriveTheChart)
{
  ScriptedInfo info(100, 30);
  ShownChart shown(info, BRect(0, 0, 299, 249), BRect(0, 0, 229, 199), "pulses");
  ASSERT_NE(shown.id, 0);
  const int before = info.Calls();
  // Ten a second.
  EXPECT_TRUE(WaitFor([&] { return info.Calls() >= before + 3; }));
  Locked(shown.window, [&] {
    EXPECT_EQ(shown.window->PulseRate(), 100000);
    EXPECT_GE(shown.chart->History().Size(), 4);
    EXPECT_EQ(shown.chart->History()[0], 0.7f);
  });
  // 30 of 100: the grey 255 - trunc(0.25 * 0.7 * 255), red from bitmap row 130.
  ExpectPixels(shown.id, {{229, 15, 0xd3d3d3}, {229, 144, 0xd3d3d3}, {229, 145, red},
                          {229, 198, red}});
}

TEST_F(ChartWindowTest, DestroyingAChartTakesItOutAndLeavesTheInfo)
{
  ScriptedInfo info(100, 30);
  ShownChart shown(info, BRect(0, 0, 299, 249), BRect(0, 0, 229, 199), "destroy");
  ASSERT_NE(shown.id, 0);
  Locked(shown.window, [&] {
    ASSERT_EQ(shown.window->CountChildren(), 1);
    EXPECT_EQ(Output([&] { delete shown.chart; }),
              "ChartView::~ChartView()\nDestructing CircArray...\n");
    EXPECT_EQ(shown.window->CountChildren(), 0);
  });
  EXPECT_EQ(info.GetValue(1), 30.0f);
}

// The chart's bitmap drawn from scratch as the chart's pulse draws it, for
// a bitmap of width by height pixels: the background word over all of it,
// then the polygon in red.
std::vector<uint32> FullRedraw(const CircArray& history, int32 width, int32 height)
{
  BBitmap bitmap(BRect(0, 0, width - 1, height - 1), B_RGB32, true);
  auto* view = new BView(bitmap.Bounds(), "bmpView", B_FOLLOW_NONE, B_WILL_DRAW);
  view->SetHighColor(255, 0, 0, 0);
  bitmap.AddChild(view);
  auto* words = static_cast<uint32*>(bitmap.Bits());
  std::fill(words, words + bitmap.BitsLength() / 4, ChartView::BackgroundWord(history[0]));
  std::vector<BPoint> points(ChartView::VertexCapacity);
  const int32 count = ChartView::PlaceVertices(history, width, height, points.data());
  EXPECT_TRUE(bitmap.Lock());
  view->FillPolygon(points.data(), count, B_SOLID_HIGH);
  view->Sync();
  bitmap.Unlock();
  return std::vector<uint32>(words, words + static_cast<std::size_t>(width) * height);
}

// A pulse repaints only the rows that can change; what the window shows
// after each one is what drawing the whole history afresh shows: while the
// grey stays the same a spike scrolls across and out, a curve falls to the
// bottom, and readings come at random from a few levels.
TEST_F(ChartWindowTest, EachPulseShowsWhatAFullRedrawShows)
{
  struct Case {
    const char* name;
    std::vector<float> readings;
  };
  std::vector<float> spike(5, 3);
  spike.push_back(95);
  spike.insert(spike.end(), 40, 3);
  std::vector<float> falling(10, 80);
  for (int i = 0; i < 30; ++i)
    falling.push_back(static_cast<float>(i % 2));
  std::vector<float> levels;
  std::mt19937 random(11);
  const float level[] = {3, 3, 3, 0, 50, 95};
  for (int i = 0; i < 60; ++i)
    levels.push_back(level[random() % std::size(level)]);
  const Case cases[] = {{"a spike scrolls out", spike}, {"a curve falls", falling},
                        {"readings at random", levels}};
  // A bitmap of 30 by 85 pixels, its chart area 31, 15 to 59, 98.
  constexpr int32 width = 30, height = 85;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInfo info(100);
    ShownChart shown(info, BRect(0, 0, 99, 99), BRect(0, 0, 59, 99), c.name);
    ASSERT_NE(shown.id, 0);
    Locked(shown.window, [&] { shown.window->SetPulseRate(0); });
    ASSERT_TRUE(Settled(shown.window));
    for (std::size_t i = 0; i < c.readings.size(); ++i) {
      SCOPED_TRACE(i);
      std::vector<uint32> want;
      Output([&] {
        Locked(shown.window, [&] {
          info.Queue({c.readings[i]});
          shown.chart->Pulse();
          shown.window->Flush();
          want = FullRedraw(shown.chart->History(), width, height);
        });
      });
      ASSERT_TRUE(Settled(shown.window));
      const HeadlessFrame frame = Headless().FrameOf(shown.id);
      for (int32 y = 0; y < height - 1; ++y)
        for (int32 x = 0; x < width - 1; ++x)
          ASSERT_EQ(Hex(frame.At(31 + x, 15 + y)), Hex(want[y * width + x] & 0xffffff))
            << "at " << x << "," << y;
    }
  }
}

// A chart that shows its whole bitmap after every pulse, where the chart
// itself shows only the rows that changed.
class WholeShownChart : public ChartView {
public:
  using ChartView::ChartView;
  void Pulse() override
  {
    ChartView::Pulse();
    Draw(Bounds());
  }
};

// The main window's layout: a bar above the charts and one below, both
// overlapping the charts' edge rows, and charts sharing the width at
// fractional x, each sharing its left edge's column with its neighbour.
struct ChartRow {
  ChartRow(const char* title, bool wholeShown) : window(new RecordingWindow(frame, title, trace))
  {
    auto* bar = new BView(BRect(0, 0, 399, 22), "bar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
    bar->SetViewColor(40, 60, 200);
    auto* status = new BView(BRect(0, 230, 399, 249), "status",
                             B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
    status->SetViewColor(30, 160, 30);
    window->AddChild(bar);
    window->AddChild(status);
    CaptureStdout();
    for (int i = 0; i < 3; ++i) {
      infos.push_back(std::make_unique<ScriptedInfo>(100, 10));
      const float left = i * 399.0f / 3, right = (i + 1) * 399.0f / 3;
      ChartView* chart = wholeShown
                           ? new WholeShownChart(BRect(0, 0, 0, 0), "chartView", infos[i].get(), 1)
                           : new ChartView(BRect(0, 0, 0, 0), "chartView", infos[i].get(), 1);
      chart->MoveTo(left, 22);
      chart->ResizeTo(right - left, 208);
      window->AddChild(chart);
      charts.push_back(chart);
    }
    GetCapturedStdout();
    // No pulses of the window's own, which would add samples to one row and
    // not the other.
    window->SetPulseRate(0);
    window->Show();
    id = ServerWindow(title);
  }
  ~ChartRow() { Output([&] { QuitWindow(window); }); }

  // Runs step, then each chart takes readings, all as one message would.
  template <typename Step>
  void Run(int round, Step step)
  {
    Output([&] {
      Locked(window, [&] {
        step(*this);
        window->SetPulseRate(0);
        for (std::size_t i = 0; i < charts.size(); ++i) {
          std::vector<float> readings;
          for (int k = 0; k < 6; ++k)
            readings.push_back(static_cast<float>((round * 37 + static_cast<int>(i) * 23 + k * 11) % 110));
          infos[i]->Queue(readings);
          for (std::size_t k = 0; k < readings.size(); ++k)
            charts[i]->Pulse();
        }
        window->Flush();
      });
    });
    EXPECT_TRUE(Settled(window));
  }

  static constexpr BRect frame{0, 0, 399, 249};
  Trace trace;
  RecordingWindow* window;
  std::vector<std::unique_ptr<ScriptedInfo>> infos;
  std::vector<ChartView*> charts;
  int32 id = 0;
};

// Charts that show only the rows a pulse changed give their window the same
// pixels as charts that show their whole bitmaps, whatever the window does
// meanwhile.
TEST_F(ChartWindowTest, ChartsShowingWhatChangedGiveTheWindowTheSamePixelsAsWholeOnes)
{
  using Step = std::function<void(ChartRow&)>;
  struct Case {
    const char* name;
    Step step;
  };
  const Case cases[] = {
    {"pulses", [](ChartRow&) {}},
    {"moved without a rebuild", [](ChartRow& row) { row.charts[1]->MoveBy(3.25f, 0); }},
    {"more pulses after the move", [](ChartRow&) {}},
    {"resized", [](ChartRow& row) { row.charts[1]->ResizeBy(-20.5f, -9.5f); }},
    {"a view added over the chart area",
     [](ChartRow& row) {
       auto* cover = new BView(BRect(150, 60, 190, 90), "cover", B_FOLLOW_NONE, B_WILL_DRAW);
       cover->SetViewColor(250, 200, 0);
       row.window->AddChild(cover);
     }},
    {"pulses under it", [](ChartRow&) {}},
    {"the view taken away",
     [](ChartRow& row) {
       BView* cover = row.window->FindView("cover");
       row.window->RemoveChild(cover);
       delete cover;
     }},
    {"the right neighbour updated over the shared column",
     [](ChartRow& row) { row.charts[2]->Invalidate(); }},
    {"the whole window updated", [](ChartRow& row) { row.window->ChildAt(0)->Invalidate(BRect(0, 0, 399, 249)); }},
    {"the window resized", [](ChartRow& row) { row.window->ResizeTo(450.5f, 260); }},
    {"laid out again", [](ChartRow& row) {
       for (std::size_t i = 0; i < row.charts.size(); ++i) {
         row.window->RemoveChild(row.charts[i]);
         const float width = row.window->Bounds().right;
         const float left = static_cast<float>(i) * width / 3, right = static_cast<float>(i + 1) * width / 3;
         row.charts[i]->MoveTo(left, 22);
         row.charts[i]->ResizeTo(right - left, 218);
         row.window->AddChild(row.charts[i]);
       }
     }},
  };
  ChartRow changed("charts showing what changed", false);
  ChartRow whole("charts shown whole", true);
  ASSERT_NE(changed.id, 0);
  ASSERT_NE(whole.id, 0);
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    changed.Run(round, c.step);
    whole.Run(round, c.step);
    const HeadlessFrame want = Headless().FrameOf(whole.id);
    const HeadlessFrame got = Headless().FrameOf(changed.id);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int32 differing = 0;
    for (int32 y = 0; y < want.height; ++y)
      for (int32 x = 0; x < want.width; ++x)
        if (got.At(x, y) != want.At(x, y) && ++differing <= 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << Hex(got.At(x, y)) << " instead of "
                        << Hex(want.At(x, y));
    EXPECT_EQ(differing, 0);
  }
}

} // namespace
