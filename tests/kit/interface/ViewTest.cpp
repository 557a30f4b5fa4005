// Views outside windows: the tree, resizing modes, conversions, and views
// drawing into bitmaps.

#include "View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Bitmap.h"

namespace {

// A view that records its destruction.
class Probe : public BView {
public:
  Probe(BRect frame, const char* name, std::vector<std::string>* log, uint32 mode = B_FOLLOW_NONE)
      : BView(frame, name, mode, B_WILL_DRAW), log(log)
  {
  }
  ~Probe() override { log->push_back(std::string("~") + Name()); }

private:
  std::vector<std::string>* log;
};

uint32 PixelAt(const BBitmap& bitmap, int32 x, int32 y)
{
  const auto* row = static_cast<const uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow();
  const uint8* p = row + x * 4;
  return uint32{p[0]} | uint32{p[1]} << 8 | uint32{p[2]} << 16;
}

void FillWords(BBitmap& bitmap, uint32 word)
{
  auto* words = static_cast<uint32*>(bitmap.Bits());
  for (int32 i = 0; i < bitmap.BitsLength() / 4; ++i)
    words[i] = word;
}

TEST(ViewTest, TreeOperations)
{
  std::vector<std::string> log;
  auto* root = new Probe(BRect(0, 0, 99, 99), "root", &log);
  auto* a = new Probe(BRect(0, 0, 9, 9), "a", &log);
  auto* b = new Probe(BRect(0, 0, 9, 9), "b", &log);
  auto* c = new Probe(BRect(0, 0, 9, 9), "c", &log);
  root->AddChild(a);
  root->AddChild(b);
  root->AddChild(c, b); // before b
  ASSERT_EQ(root->CountChildren(), 3);
  EXPECT_EQ(root->ChildAt(0), a);
  EXPECT_EQ(root->ChildAt(1), c);
  EXPECT_EQ(root->ChildAt(2), b);
  EXPECT_EQ(root->ChildAt(3), nullptr);
  EXPECT_EQ(root->ChildAt(-1), nullptr);
  EXPECT_EQ(c->Parent(), root);
  EXPECT_EQ(c->NextSibling(), b);
  EXPECT_EQ(c->PreviousSibling(), a);
  EXPECT_EQ(root->FindView("b"), b);
  EXPECT_EQ(root->FindView("nothing"), nullptr);

  // A view that has a parent is refused elsewhere.
  auto* other = new Probe(BRect(0, 0, 9, 9), "other", &log);
  other->AddChild(a);
  EXPECT_EQ(a->Parent(), root);
  EXPECT_EQ(other->CountChildren(), 0);

  EXPECT_FALSE(other->RemoveChild(a));
  EXPECT_TRUE(root->RemoveChild(a));
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_FALSE(root->RemoveChild(a));
  EXPECT_TRUE(b->RemoveSelf());
  EXPECT_FALSE(b->RemoveSelf());
  EXPECT_EQ(root->CountChildren(), 1);

  // Deleting a view deletes its children; a child leaves its parent.
  other->AddChild(a);
  other->AddChild(b);
  delete b;
  EXPECT_EQ(other->CountChildren(), 1);
  delete other;
  delete root;
  EXPECT_EQ(log, (std::vector<std::string>{"~b", "~other", "~a", "~root", "~c"}));
}

TEST(ViewTest, ResizingModesFollowTheParent)
{
  struct Case {
    const char* name;
    uint32 mode;
    BRect want; // the child's frame after the parent grows by 40 by 20
  };
  // The child starts at 10, 10, 29, 19 in a parent of 100 by 50 pixels.
  const Case cases[] = {
    {"none", B_FOLLOW_NONE, BRect(10, 10, 29, 19)},
    {"left top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 19)},
    {"right", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(50, 10, 69, 19)},
    {"left right", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 69, 19)},
    {"bottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 30, 29, 39)},
    {"top bottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 29, 39)},
    {"all sides", B_FOLLOW_ALL_SIDES, BRect(10, 10, 69, 39)},
    {"right bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(50, 30, 69, 39)},
    {"left right bottom", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, BRect(10, 30, 69, 39)},
    {"centred", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(30, 20, 49, 29)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BView parent(BRect(0, 0, 99, 49), "parent", B_FOLLOW_NONE, 0);
    auto* child = new BView(BRect(10, 10, 29, 19), "child", c.mode, 0);
    auto* grandchild = new BView(BRect(0, 0, 19, 9), "grandchild", B_FOLLOW_ALL_SIDES, 0);
    parent.AddChild(child);
    child->AddChild(grandchild);
    parent.ResizeTo(139, 69);
    EXPECT_EQ(child->Frame(), c.want);
    // The grandchild follows its own parent's change in turn.
    EXPECT_EQ(grandchild->Frame(), child->Bounds());
    EXPECT_EQ(parent.Bounds(), BRect(0, 0, 139, 69));
  }
}

TEST(ViewTest, ModesAreTheKitsEncoding)
{
  EXPECT_EQ(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0x1214u);
  EXPECT_EQ(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, 0x3234u);
  // Modes and flags may come in either argument.
  BView view(BRect(0, 0, 9, 9), "v", B_FOLLOW_ALL_SIDES | B_WILL_DRAW, B_PULSE_NEEDED);
  EXPECT_EQ(view.ResizingMode(), B_FOLLOW_ALL_SIDES);
  EXPECT_EQ(view.Flags(), B_WILL_DRAW | B_PULSE_NEEDED);
}

TEST(ViewTest, ConversionsAddTheFrames)
{
  BView root(BRect(0, 0, 199, 199), "root", B_FOLLOW_NONE, 0);
  auto* middle = new BView(BRect(20, 30, 119, 129), "middle", B_FOLLOW_NONE, 0);
  auto* inner = new BView(BRect(5, 7, 24, 26), "inner", B_FOLLOW_NONE, 0);
  root.AddChild(middle);
  middle->AddChild(inner);
  EXPECT_EQ(inner->ConvertToParent(BPoint(1, 2)), BPoint(6, 9));
  EXPECT_EQ(inner->ConvertFromParent(BPoint(6, 9)), BPoint(1, 2));
  EXPECT_EQ(inner->ConvertToParent(BRect(0, 0, 3, 3)), BRect(5, 7, 8, 10));
  // Without a window the root's top left stands for the screen's origin.
  EXPECT_EQ(inner->ConvertToScreen(BPoint(1, 2)), BPoint(26, 39));
  EXPECT_EQ(inner->ConvertFromScreen(BPoint(26, 39)), BPoint(1, 2));
  EXPECT_EQ(inner->ConvertToScreen(BRect(0, 0, 9, 9)), BRect(25, 37, 34, 46));
}

TEST(ViewTest, GeometryIgnoresNonFiniteValues)
{
  BView view(BRect(1, 2, 10, 20), "v", B_FOLLOW_NONE, 0);
  view.MoveTo(NAN, 3);
  view.ResizeTo(5, INFINITY);
  EXPECT_EQ(view.Frame(), BRect(1, 2, 10, 20));
  view.MoveTo(4, 5);
  view.ResizeTo(2, 3);
  EXPECT_EQ(view.Frame(), BRect(4, 5, 6, 8));
}

TEST(ViewTest, ViewsDrawClippedToTheirFrameBelowTheirChildrenAndLaterSiblings)
{
  BBitmap bitmap(BRect(0, 0, 9, 9), B_RGB32, true);
  FillWords(bitmap, 0xffffff);
  auto* outer = new BView(BRect(2, 2, 7, 7), "outer", B_FOLLOW_NONE, 0);
  auto* inner = new BView(BRect(3, 3, 9, 9), "inner", B_FOLLOW_NONE, 0);
  // A sibling added later lies above outer where they overlap.
  auto* above = new BView(BRect(0, 6, 3, 9), "above", B_FOLLOW_NONE, 0);
  bitmap.AddChild(outer);
  outer->AddChild(inner);
  bitmap.AddChild(above);
  ASSERT_TRUE(bitmap.Lock());
  // The inner view reaches past its parent: only the part inside it is drawn.
  inner->SetHighColor(255, 0, 0);
  inner->FillRect(inner->Bounds());
  above->SetHighColor(0, 255, 0);
  above->FillRect(above->Bounds());
  // The parent's own drawing leaves its child's area alone, and the sibling's.
  outer->SetHighColor(0, 0, 255);
  outer->FillRect(outer->Bounds());
  outer->Sync();
  bitmap.Unlock();
  for (int32 y = 0; y < 10; ++y)
    for (int32 x = 0; x < 10; ++x) {
      uint32 want = 0xffffff;
      if (x <= 3 && y >= 6)
        want = 0x00ff00;
      else if (x >= 5 && x <= 7 && y >= 5 && y <= 7)
        want = 0xff0000;
      else if (x >= 2 && x <= 7 && y >= 2 && y <= 7)
        want = 0x0000ff;
      ASSERT_EQ(PixelAt(bitmap, x, y), want) << x << "," << y;
    }
  EXPECT_EQ(inner->Window(), nullptr);
}

TEST(ViewTest, ViewsAtFractionalPositionsDrawOnWholePixels)
{
  // Three views share a 10-pixel width as charts do (edges at 10/3 and
  // 20/3); each fills its bounds, by rectangle and by polygon. Every column
  // goes to the view whose edge is nearest, neighbours share the column of
  // their common edge, and nothing is left over.
  BBitmap bitmap(BRect(0, 0, 10, 2), B_RGB32, true);
  FillWords(bitmap, 0xffffff);
  const uint8 colours[3] = {0x10, 0x20, 0x30};
  std::vector<BView*> views;
  for (int p = 0; p < 3; ++p) {
    const float left = p * 10.0f / 3, right = (p + 1) * 10.0f / 3;
    views.push_back(new BView(BRect(left, 0, right, 2), "share", B_FOLLOW_NONE, 0));
    bitmap.AddChild(views.back());
  }
  ASSERT_TRUE(bitmap.Lock());
  for (int p = 0; p < 3; ++p) {
    BView* view = views[static_cast<size_t>(p)];
    view->SetHighColor(colours[p], 0, 0);
    if (p == 1) {
      const BRect b = view->Bounds();
      const BPoint box[] = {{b.left - 0.5f, b.top - 0.5f}, {b.right + 0.5f, b.top - 0.5f},
                            {b.right + 0.5f, b.bottom + 0.5f}, {b.left - 0.5f, b.bottom + 0.5f}};
      view->FillPolygon(box, 4);
    } else {
      view->FillRect(view->Bounds());
    }
  }
  views[0]->Sync();
  bitmap.Unlock();
  // Columns 0-3 first (its right edge 3.33 rounds to 3), 3-7 second
  // (3.33 to 6.67), 7-10 third; the shared columns take the later fill.
  const uint8 want[11] = {0x10, 0x10, 0x10, 0x20, 0x20, 0x20, 0x20, 0x30, 0x30, 0x30, 0x30};
  for (int32 y = 0; y < 3; ++y)
    for (int32 x = 0; x < 11; ++x)
      ASSERT_EQ(PixelAt(bitmap, x, y), uint32{want[x]} << 16) << x << "," << y;
}

// A bitmap for a screen of twice and of one and a half the scale: a view on
// it speaks logical pixels and fills the device pixels they cover, text is
// drawn at the device's resolution, not enlarged, and drawn into a view of
// a 1x bitmap it takes its logical size.
TEST(ViewTest, ABitmapForAScaledScreenIsDrawnAtItsResolutionAndShownAtItsLogicalSize)
{
  struct Case {
    float scale;
    BRect filled; // device pixels of the logical fill (2, 1, 5, 3)
  };
  for (const Case& c : {Case{2, BRect(4, 2, 11, 7)}, Case{1.5f, BRect(3, 1, 8, 5)}}) {
    SCOPED_TRACE(c.scale);
    BBitmap scaled(BRect(0, 0, 29, 15), B_BITMAP_ACCEPTS_VIEWS, B_RGB32, c.scale);
    ASSERT_TRUE(scaled.IsValid());
    FillWords(scaled, 0xffffff);
    auto* view = new BView(scaled.Bounds(), "scaled", B_FOLLOW_NONE, 0);
    scaled.AddChild(view);
    EXPECT_EQ(view->Bounds(), BRect(0, 0, 29, 15));
    ASSERT_TRUE(scaled.Lock());
    view->SetHighColor(255, 0, 0);
    view->FillRect(BRect(2, 1, 5, 3));
    view->SetHighColor(0, 0, 0);
    view->SetFontSize(10);
    view->DrawString("Ag", BPoint(12, 12));
    view->Sync();
    scaled.Unlock();
    const int32 wide = scaled.BytesPerRow() / 4;
    for (int32 y = 0; y < 8; ++y)
      for (int32 x = 0; x < 12; ++x)
        ASSERT_EQ(PixelAt(scaled, x, y) == 0xff0000, c.filled.Contains(BPoint(x, y)))
          << x << "," << y;
    if (c.scale == 2) {
      // Enlarged text would be two by two blocks of one colour.
      int32 ragged = 0;
      for (int32 y = 0; y + 1 < 32; y += 2)
        for (int32 x = 24; x + 1 < wide; x += 2) {
          const uint32 p = PixelAt(scaled, x, y);
          ragged += p != PixelAt(scaled, x + 1, y) || p != PixelAt(scaled, x, y + 1) ||
                    p != PixelAt(scaled, x + 1, y + 1);
        }
      EXPECT_GT(ragged, 5);
    }

    BBitmap shown(BRect(0, 0, 39, 19), B_RGB32, true);
    FillWords(shown, 0x0000ff);
    auto* into = new BView(shown.Bounds(), "into", B_FOLLOW_NONE, 0);
    shown.AddChild(into);
    ASSERT_TRUE(shown.Lock());
    into->DrawBitmap(&scaled, BPoint(5, 2));
    into->Sync();
    shown.Unlock();
    for (int32 y = 0; y < 20; ++y)
      for (int32 x = 0; x < 40; ++x) {
        const bool inside = x >= 5 && x <= 34 && y >= 2 && y <= 17;
        uint32 want = 0xffffff; // the bitmap's white, left of and above the fill
        if (!inside)
          want = 0x0000ff;
        else if (x >= 7 && x <= 10 && y >= 3 && y <= 5)
          want = 0xff0000;
        else if (x >= 7 && y >= 3)
          continue; // the text
        ASSERT_EQ(PixelAt(shown, x, y), want) << x << "," << y;
      }
  }
}

TEST(ViewTest, PenMovesWithLinesAndStrings)
{
  BBitmap bitmap(BRect(0, 0, 59, 19), B_RGB32, true);
  auto* view = new BView(bitmap.Bounds(), "v", B_FOLLOW_NONE, 0);
  bitmap.AddChild(view);
  view->MovePenTo(2, 3);
  view->StrokeLine(BPoint(8, 3));
  EXPECT_EQ(view->PenLocation(), BPoint(8, 3));
  view->DrawString("abc", BPoint(1, 15));
  EXPECT_EQ(view->PenLocation(), BPoint(1 + view->StringWidth("abc"), 15));
  view->DrawString("d");
  EXPECT_EQ(view->PenLocation().x, 1 + view->StringWidth("abc") + view->StringWidth("d"));
}

TEST(ViewTest, ChartSurfaceRoundTrip)
{
  // A chart's pulse: background written through Bits(), a polygon drawn by
  // the bitmap's view, then the bitmap shown by a view of another surface.
  const int32 w = 200, h = 185;
  BBitmap chart(BRect(0, 0, w - 1, h - 1), B_RGB32, true);
  auto* bmpView = new BView(chart.Bounds(), "bmpView", B_FOLLOW_NONE, B_WILL_DRAW);
  bmpView->SetHighColor(255, 0, 0, 0);
  chart.AddChild(bmpView);
  EXPECT_EQ(chart.FindView("bmpView"), bmpView);

  FillWords(chart, 224 * 0x010101u); // alpha byte 0, as the chart writes it
  std::vector<BPoint> points(w + 2);
  for (int32 k = w + 1; k >= 1; --k)
    points[k] = BPoint(w - k, k < 50 ? 100.5f : h);
  points[0] = BPoint(w - 1, h);
  points[w + 1] = BPoint(0, h);
  ASSERT_TRUE(chart.Lock());
  bmpView->FillPolygon(points.data(), w + 2, B_SOLID_HIGH);
  bmpView->Sync();
  chart.Unlock();

  BBitmap screen(BRect(0, 0, 299, 249), B_RGB32, true);
  FillWords(screen, 0x000000);
  auto* floor = new BView(BRect(31, 15, 31 + w - 2, 15 + h - 2), "bmpFloor", B_FOLLOW_ALL_SIDES,
                          B_WILL_DRAW);
  screen.AddChild(floor);
  floor->DrawBitmap(&chart, BPoint(0, 0));
  // Above the curve the grey; below it red; the bitmap's last column and row
  // fall outside the view.
  EXPECT_EQ(PixelAt(screen, 31 + 190, 15 + 50), 0xe0e0e0u);
  EXPECT_EQ(PixelAt(screen, 31 + 190, 15 + 101), 0xff0000u);
  EXPECT_EQ(PixelAt(screen, 31 + 10, 15 + 101), 0xe0e0e0u);
  EXPECT_EQ(PixelAt(screen, 31 + w - 1, 15 + 50), 0u);
  EXPECT_EQ(PixelAt(screen, 31 + 10, 15 + h - 1), 0u);

  // Writes through Bits() show in the next DrawBitmap.
  FillWords(chart, 0x00123456);
  floor->DrawBitmap(&chart, BPoint(0, 0));
  EXPECT_EQ(PixelAt(screen, 31 + 10, 15 + 10), 0x123456u);
}

TEST(ViewTest, BitmapsOwnTheirViews)
{
  std::vector<std::string> log;
  {
    BBitmap bitmap(BRect(0, 0, 9, 9), B_RGBA32, true);
    bitmap.AddChild(new Probe(BRect(0, 0, 9, 9), "drawer", &log));
    auto* removed = new Probe(BRect(0, 0, 9, 9), "removed", &log);
    bitmap.AddChild(removed);
    EXPECT_EQ(bitmap.CountChildren(), 2);
    EXPECT_TRUE(bitmap.RemoveChild(removed));
    delete removed;
  }
  EXPECT_EQ(log, (std::vector<std::string>{"~removed", "~drawer"}));

  // A bitmap that does not accept views, or an invalid one, takes none.
  BBitmap plain(BRect(0, 0, 9, 9), B_RGB32, false);
  BBitmap empty(BRect(0, 0, -1, -1), B_RGB32, true);
  BView view(BRect(0, 0, 9, 9), "v", B_FOLLOW_NONE, 0);
  plain.AddChild(&view);
  empty.AddChild(&view);
  EXPECT_EQ(plain.CountChildren(), 0);
  EXPECT_EQ(empty.CountChildren(), 0);
  EXPECT_EQ(view.Parent(), nullptr);
  // Drawing an invalid bitmap draws nothing.
  BBitmap target(BRect(0, 0, 3, 3), B_RGB32, true);
  FillWords(target, 0xabcdef);
  auto* drawer = new BView(target.Bounds(), "drawer", B_FOLLOW_NONE, 0);
  target.AddChild(drawer);
  drawer->DrawBitmap(&empty, BPoint(0, 0));
  EXPECT_EQ(PixelAt(target, 0, 0), 0xabcdefu);
}

TEST(ViewTest, DragImageDrawsTranslucentIntoAnAlphaBitmap)
{
  // Cleared with the transparent colour in copy mode, then drawn on with
  // constant alpha 128, composited.
  BBitmap image(BRect(0, 0, 19, 9), B_RGBA32, true);
  auto* view = new BView(image.Bounds(), "Drag View", 0, 0);
  ASSERT_TRUE(image.Lock());
  image.AddChild(view);
  view->SetHighColor(B_TRANSPARENT_COLOR);
  view->FillRect(view->Bounds());
  view->SetDrawingMode(B_OP_ALPHA);
  view->SetHighColor(0, 0, 0, 128);
  view->SetBlendingMode(B_CONSTANT_ALPHA, B_ALPHA_COMPOSITE);
  view->FillRect(BRect(2, 2, 5, 5));
  view->Flush();
  image.Unlock();
  const auto* bits = static_cast<const uint8*>(image.Bits());
  EXPECT_EQ(bits[3], 0);                               // (0, 0): transparent
  EXPECT_NEAR(bits[2 * image.BytesPerRow() + 2 * 4 + 3], 128, 1); // (2, 2): half
}

} // namespace
