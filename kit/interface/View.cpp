/*
 * Keeps a tree of views, each with its frame in its parent's coordinates, and draws it clipped on
 * a canvas the tree shares. Attaching hands canvas and window down the subtree before the hooks
 * run; detaching runs the hooks first, then takes both away. Changes to the tree or to frames call
 * TreeChanged and invalidate the areas concerned. UpdateClip rebuilds a view's cached origin and
 * clip when the canvas's generation differs from the one last seen. DrawTree walks the tree for an
 * update, and the drawing calls go through Paint, which also works outside an update.
 */
#include "View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Bitmap.h"
#include "BitmapSurface.h"
#include "Canvas.h"
#include "DragOffer.h"
#include "DrawState.h"
#include "Region.h"
#include "ServerPort.h"
#include "Window.h"

namespace {

// How far an edge moves when the parent's size changes by delta, by the
// edge's nibble of the resizing mode. Zero means the left or top edge.
float Follow(uint32 rule, float delta)
{
  switch (rule) {
  case _VIEW_RIGHT_:
  case _VIEW_BOTTOM_:
    return delta;
  case _VIEW_CENTER_:
    return delta / 2;
  default:
    return 0;
  }
}

// Views may stand at fractional positions (charts share a window's width
// equally), but drawing is on whole pixels: every canvas coordinate goes to
// the nearest pixel, so neighbours that share an edge coordinate share its
// pixel column.
float NearestPixel(float value)
{
  // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would
  // give -3. Moving everything by whole pixels thus does not change how an edge rounds.
  return std::floor(value + 0.5f);
}

BRect Offset(BRect rect, BPoint by)
{
  rect.OffsetBy(by);
  return BRect(NearestPixel(rect.left), NearestPixel(rect.top), NearestPixel(rect.right),
               NearestPixel(rect.bottom));
}

} // namespace

// The two arguments are joined before they are split, so either may carry any bit: the low 16 bits
// become the resizing mode, four for each edge, the high 16 the flags.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), frame(frame), resizingMode((resizingMode | flags) & 0xffff),
      flags((resizingMode | flags) & 0xffff0000u), viewColor(make_color(255, 255, 255)),
      state(std::make_unique<DrawState>()), clip(std::make_unique<Region>())
{
}

BView::~BView()
{
  if (parent != nullptr)
    parent->RemoveChild(this);
  else if (canvas != nullptr)
    Detach();
  while (!children.empty()) {
    // A view owns its children. Each leaves the list and loses its parent before it is deleted,
    // because its destructor would otherwise call RemoveChild on this half-destroyed view.
    BView* child = children.back();
    children.pop_back();
    child->parent = nullptr;
    delete child;
  }
}

void BView::AttachedToWindow() {}
void BView::DetachedFromWindow() {}
void BView::Draw(BRect) {}
// A press that a view does not handle goes to the view it stands in, so a
// plain view (a chart's drawing area) does not swallow its parent's clicks.
void BView::MouseDown(BPoint where)
{
  if (parent != nullptr)
    parent->MouseDown(ConvertToParent(where));
}

void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::KeyDown(const char*, int32) {}
void BView::KeyUp(const char*, int32) {}
void BView::Pulse() {}
void BView::FrameResized(float, float) {}
void BView::FrameMoved(BPoint) {}

void BView::GetPreferredSize(float* width, float* height)
{
  // The default is the present size, so ResizeToPreferred changes nothing for a view that does not
  // override this. Either pointer may be null.
  if (width != nullptr)
    *width = frame.Width();
  if (height != nullptr)
    *height = frame.Height();
}

void BView::ResizeToPreferred()
{
  float width = 0, height = 0;
  GetPreferredSize(&width, &height);
  ResizeTo(width, height);
}

void BView::MakeFocus(bool focus)
{
  if (window == nullptr)
    return;
  // MakeFocus(false) has an effect only on the view that has the focus, so it cannot take it from
  // another. A view that loses the focus to this one is not told.
  if (focus)
    window->focus = this;
  else if (IsFocus())
    window->focus = nullptr;
}

bool BView::IsFocus() const
{
  return window != nullptr && window->focus == this;
}

// The tree.

void BView::AddChild(BView* child, BView* before)
{
  if (child == nullptr || child == this)
    return;
  if (child->parent != nullptr || child->canvas != nullptr) {
    std::fprintf(stderr, "BView::AddChild: view \"%s\" already has a parent\n", child->Name());
    return;
  }
  // If before is not among the children, find gives the end and the child is appended, as for
  // null. The place matters: later children lie above earlier ones in UpdateClip and ViewAt.
  auto at = std::find(children.begin(), children.end(), before);
  children.insert(before != nullptr ? at : children.end(), child);
  child->parent = this;
  if (canvas != nullptr)
    child->Attach(canvas, window);
}

bool BView::RemoveChild(BView* child)
{
  if (child == nullptr || child->parent != this)
    return false;
  // The child is detached while still linked, so that its old area can be invalidated through this
  // view. It is not deleted: off the list, it belongs to the caller.
  if (child->canvas != nullptr)
    child->Detach();
  // A detach hook may have moved the child already.
  auto at = std::find(children.begin(), children.end(), child);
  if (at != children.end())
    children.erase(at);
  child->parent = nullptr;
  return true;
}

bool BView::RemoveSelf()
{
  return parent != nullptr && parent->RemoveChild(this);
}

BView* BView::ChildAt(int32 index) const
{
  if (index < 0 || index >= CountChildren())
    return nullptr;
  return children[static_cast<std::size_t>(index)];
}

BView* BView::NextSibling() const
{
  if (parent == nullptr)
    return nullptr;
  auto at = std::find(parent->children.begin(), parent->children.end(), this);
  return at + 1 < parent->children.end() ? *(at + 1) : nullptr;
}

BView* BView::PreviousSibling() const
{
  if (parent == nullptr)
    return nullptr;
  auto at = std::find(parent->children.begin(), parent->children.end(), this);
  return at != parent->children.begin() ? *(at - 1) : nullptr;
}

BView* BView::FindView(const char* viewName) const
{
  if (viewName == nullptr)
    return nullptr;
  if (std::strcmp(Name(), viewName) == 0)
    return const_cast<BView*>(this);
  for (BView* child : children)
    if (BView* found = child->FindView(viewName))
      return found;
  return nullptr;
}

bool BView::HasInTree(const BView* view) const
{
  // Only addresses are compared and view is not followed, so even a pointer to a deleted view may
  // be asked about. SendFrameEvents and the window's pulses rely on this.
  if (view == this)
    return true;
  return std::any_of(children.begin(), children.end(),
                     [view](const BView* child) { return child->HasInTree(view); });
}

void BView::SetCanvas(Canvas* newCanvas, BWindow* newWindow)
{
  // The old window must forget the view while the member still names it; the new one learns of it
  // once both members are set.
  if (window != nullptr && newCanvas == nullptr)
    window->DetachView(this);
  canvas = newCanvas;
  window = newWindow;
  clipGeneration = 0;
  if (window != nullptr)
    window->AttachView(this);
  for (BView* child : children)
    child->SetCanvas(newCanvas, newWindow);
}

void BView::Attach(Canvas* newCanvas, BWindow* newWindow)
{
  // The whole subtree has its canvas and window before the first hook runs. TreeChanged comes
  // before the invalidation, which reads the parent's clip. A canvas without a window gets no hook
  // calls.
  SetCanvas(newCanvas, newWindow);
  newCanvas->TreeChanged();
  InvalidateInParent(frame);
  if (window != nullptr)
    CallAttached();
}

void BView::CallAttached()
{
  // The mark is set before the hook: if the hook removes this view again, CallDetached clears the
  // mark, and setting it afterwards would leave it wrong.
  attachedCalled = true;
  AttachedToWindow();
  // The hook may add children (attached, and so called, at once) or remove
  // them: look for the next one not yet called each time.
  for (;;) {
    auto next = std::find_if(children.begin(), children.end(),
                             [](const BView* child) { return !child->attachedCalled; });
    if (next == children.end() || window == nullptr)
      return;
    (*next)->CallAttached();
  }
}

void BView::CallDetached()
{
  attachedCalled = false;
  DetachedFromWindow();
  for (;;) {
    auto next = std::find_if(children.begin(), children.end(),
                             [](const BView* child) { return child->attachedCalled; });
    if (next == children.end())
      return;
    (*next)->CallDetached();
  }
}

void BView::Detach()
{
  if (window != nullptr)
    CallDetached();
  if (canvas == nullptr)
    return;
  // The area is invalidated while the canvas is still known. SetCanvas then clears the member, so
  // the pointer is kept for TreeChanged.
  InvalidateInParent(frame);
  Canvas* old = canvas;
  SetCanvas(nullptr, nullptr);
  old->TreeChanged();
}

// Geometry.

void BView::SetFlags(uint32 newFlags)
{
  flags = newFlags & 0xffff0000u;
}

void BView::MoveTo(BPoint where)
{
  if (!std::isfinite(where.x) || !std::isfinite(where.y) || where == frame.LeftTop())
    return;
  // Both the old and the new place are invalidated, with TreeChanged between them so that the
  // second uses fresh clips. The children's frames are relative to this one and stay.
  InvalidateInParent(frame);
  frame.OffsetTo(where);
  if (canvas == nullptr)
    return;
  canvas->TreeChanged();
  InvalidateInParent(frame);
  if (window != nullptr && (flags & B_FRAME_EVENTS) != 0)
    FrameMoved(where);
}

void BView::ResizeTo(float width, float height)
{
  if (!std::isfinite(width) || !std::isfinite(height))
    return;
  const float dw = width - frame.Width(), dh = height - frame.Height();
  if (dw == 0 && dh == 0)
    return;
  InvalidateInParent(frame);
  frame.right = frame.left + width;
  frame.bottom = frame.top + height;
  // The frames of the whole subtree settle before a hook runs: FollowParent just collects the
  // views that want one, and SendFrameEvents calls them at the end. Invalidating this frame before
  // and after covers the children, which are clipped to it. Without a canvas the frames still
  // change, but no hook is called.
  std::vector<BView*> resized, moved;
  if ((flags & B_FRAME_EVENTS) != 0)
    resized.push_back(this);
  FollowParent(dw, dh, &resized, &moved);
  if (canvas == nullptr)
    return;
  canvas->TreeChanged();
  InvalidateInParent(frame);
  if (window != nullptr)
    SendFrameEvents(resized, moved);
}

void BView::FollowParent(float dw, float dh, std::vector<BView*>* resized,
                         std::vector<BView*>* moved)
{
  for (BView* child : children)
    child->ParentResized(dw, dh, resized, moved);
}

void BView::ParentResized(float dw, float dh, std::vector<BView*>* resized,
                          std::vector<BView*>* moved)
{
  const BRect old = frame;
  // Each edge has its own four bits: top 12 to 15, left 8 to 11, bottom 4 to 7, right 0 to 3. With
  // dw 20, a left edge that stays at 0 and a right edge at 50 on the center rule end at 0 and 60,
  // so the children are passed a childDw of 10.
  frame.left += Follow((resizingMode >> 8) & 0xf, dw);
  frame.right += Follow(resizingMode & 0xf, dw);
  frame.top += Follow((resizingMode >> 12) & 0xf, dh);
  frame.bottom += Follow((resizingMode >> 4) & 0xf, dh);
  const float childDw = frame.Width() - old.Width(), childDh = frame.Height() - old.Height();
  if ((flags & B_FRAME_EVENTS) != 0) {
    if (childDw != 0 || childDh != 0)
      resized->push_back(this);
    if (frame.LeftTop() != old.LeftTop())
      moved->push_back(this);
  }
  if (childDw != 0 || childDh != 0)
    FollowParent(childDw, childDh, resized, moved);
}

void BView::SendFrameEvents(const std::vector<BView*>& resized, const std::vector<BView*>& moved)
{
  if (resized.empty() && moved.empty())
    return;
  BView* root = !resized.empty() ? resized.front() : moved.front();
  while (root->parent != nullptr)
    root = root->parent;
  // A hook may delete views of the lists: call only those still in the tree.
  for (BView* view : moved)
    if (root->HasInTree(view) && view->window != nullptr)
      view->FrameMoved(view->frame.LeftTop());
  for (BView* view : resized)
    if (root->HasInTree(view) && view->window != nullptr)
      view->FrameResized(view->frame.Width(), view->frame.Height());
}

BPoint BView::CanvasOrigin()
{
  // The sum stays unrounded: a view at 10.5 in a parent at 20.25 starts at 30.75, which UpdateClip
  // takes to pixel 31.
  BPoint at = frame.LeftTop();
  for (const BView* up = parent; up != nullptr; up = up->parent)
    at += up->frame.LeftTop();
  return at;
}

BPoint BView::ConvertToParent(BPoint point) const
{
  return point + frame.LeftTop();
}

BRect BView::ConvertToParent(BRect rect) const
{
  return rect.OffsetBy(frame.LeftTop());
}

BPoint BView::ConvertFromParent(BPoint point) const
{
  return point - frame.LeftTop();
}

BRect BView::ConvertFromParent(BRect rect) const
{
  return rect.OffsetBy(BPoint() - frame.LeftTop());
}

BPoint BView::ConvertToScreen(BPoint point) const
{
  const BPoint screen = window != nullptr ? window->Frame().LeftTop() : B_ORIGIN;
  return point + const_cast<BView*>(this)->CanvasOrigin() + screen;
}

BRect BView::ConvertToScreen(BRect rect) const
{
  const BPoint leftTop = ConvertToScreen(rect.LeftTop());
  return rect.OffsetToCopy(leftTop.x, leftTop.y);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
  return point - ConvertToScreen(B_ORIGIN);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
  const BPoint leftTop = ConvertFromScreen(rect.LeftTop());
  return rect.OffsetToCopy(leftTop.x, leftTop.y);
}

// State.

void BView::SetViewColor(rgb_color color)
{
  viewColor = color;
}

void BView::SetHighColor(rgb_color color)
{
  state->highColor = color;
}

rgb_color BView::HighColor() const
{
  return state->highColor;
}

void BView::SetLowColor(rgb_color color)
{
  state->lowColor = color;
}

rgb_color BView::LowColor() const
{
  return state->lowColor;
}

void BView::SetDrawingMode(drawing_mode mode)
{
  // Any other mode is ignored and the one set before stays.
  if (mode == B_OP_COPY || mode == B_OP_OVER || mode == B_OP_ALPHA)
    state->drawingMode = mode;
}

drawing_mode BView::DrawingMode() const
{
  return state->drawingMode;
}

void BView::SetBlendingMode(source_alpha source, alpha_function function)
{
  state->sourceAlpha = source;
  state->alphaFunction = function;
}

void BView::GetBlendingMode(source_alpha* source, alpha_function* function) const
{
  if (source != nullptr)
    *source = state->sourceAlpha;
  if (function != nullptr)
    *function = state->alphaFunction;
}

void BView::SetPenSize(float size)
{
  if (std::isfinite(size) && size >= 0)
    state->penSize = size;
}

float BView::PenSize() const
{
  return state->penSize;
}

void BView::SetFont(const BFont* newFont, uint32 mask)
{
  if (newFont != nullptr)
    font.CopyFrom(*newFont, mask);
}

// Drawing.

void BView::UpdateClip()
{
  if (clipGeneration == canvas->Generation())
    return;
  const BPoint exact = CanvasOrigin();
  // origin is the whole-pixel corner for the painter. Frames are shifted by the exact one and
  // rounded afterwards, so errors do not add up with depth: two offsets of 10.4 make 20.8 and so
  // 21, where rounding each would give 20.
  origin = BPoint(NearestPixel(exact.x), NearestPixel(exact.y));
  visibleFrame = Offset(Bounds(), exact);
  BPoint at = exact;
  // Each turn moves at to the parent's corner and cuts the frame to the parent's bounds, so a view
  // shows only where all its ancestors do. An invalid result means nothing is visible.
  for (const BView* view = this; view->parent != nullptr; view = view->parent) {
    at -= view->frame.LeftTop();
    visibleFrame = visibleFrame & Offset(view->parent->Bounds(), at);
  }
  clip->Set(visibleFrame);
  // Without this a parent that draws outside an update would paint over its children. Their full
  // frames are left out, whether they draw there or not.
  if ((flags & B_DRAW_ON_CHILDREN) == 0)
    for (const BView* child : children)
      clip->Exclude(Offset(child->frame, exact));
  // The siblings added after this view, and after each of its parents, lie
  // above it, as they do for the pointer: where one overlaps it (a chart's
  // title over the top row of its chart area, the next chart over the
  // column two charts share) only that one draws, so that neither an update
  // nor drawing outside one can paint over what it drew.
  BPoint viewOrigin = exact;
  for (const BView* view = this; view->parent != nullptr; view = view->parent) {
    const BPoint parentOrigin = viewOrigin - view->frame.LeftTop();
    const auto& siblings = view->parent->children;
    const auto self = std::find(siblings.begin(), siblings.end(), view);
    for (auto above = self + 1; above < siblings.end(); ++above)
      clip->Exclude(Offset((*above)->frame, parentOrigin));
    viewOrigin = parentOrigin;
  }
  clipGeneration = canvas->Generation();
}

template <typename Drawing>
void BView::Paint(Drawing draw)
{
  if (canvas == nullptr)
    return;
  UpdateClip();
  const Region* area = clip.get();
  // During an update only the area being updated is drawn; the scratch
  // region keeps its memory from one update to the next.
  thread_local Region scratch;
  if (canvas->UpdateArea().IsValid()) {
    // The cut is made in a copy, as the cached clip must serve later drawing too. The copy is
    // shared by the thread's views, so draw must not paint another view.
    scratch = *clip;
    scratch.IntersectWith(canvas->UpdateArea());
    area = &scratch;
  }
  if (area->IsEmpty())
    return;
  Painter* painter = canvas->BeginDrawing(*area);
  if (painter == nullptr)
    return;
  painter->SetClip(origin, *area);
  canvas->EndDrawing(draw(*painter));
}

void BView::FillRect(BRect rect, pattern fill)
{
  Paint([&](Painter& p) { return p.FillRect(rect, *state, fill); });
}

void BView::StrokeRect(BRect rect, pattern fill)
{
  Paint([&](Painter& p) { return p.StrokeRect(rect, *state, fill); });
}

void BView::StrokeLine(BPoint end, pattern fill)
{
  StrokeLine(penLocation, end, fill);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern fill)
{
  Paint([&](Painter& p) { return p.StrokeLine(start, end, *state, fill); });
  // The pen moves even when the line is clipped away or there is no canvas, so a chain of lines
  // keeps its place.
  penLocation = end;
}

void BView::FillPolygon(const BPoint* points, int32 count, pattern fill)
{
  Paint([&](Painter& p) { return p.FillPolygon(points, count, *state, fill); });
}

void BView::DrawString(const char* text)
{
  DrawString(text, -1, penLocation);
}

void BView::DrawString(const char* text, BPoint where)
{
  DrawString(text, -1, where);
}

void BView::DrawString(const char* text, int32 length, BPoint where)
{
  float advance = 0;
  Paint([&](Painter& p) { return p.DrawString(text, length, where, font, *state, &advance); });
  // The pen moves even when nothing could be drawn.
  if (advance == 0)
    advance = font.StringWidth(text, length);
  // Text goes on along the line: a string 35 wide at (10, 20) leaves the pen at (45, 20), where a
  // DrawString without a position continues.
  penLocation = BPoint(where.x + advance, where.y);
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
  DrawBitmap(bitmap, penLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
  if (bitmap == nullptr || bitmap->surface == nullptr)
    return;
  const BRect size = bitmap->surface->Frame();
  DrawBitmap(bitmap, size.OffsetByCopy(where.x, where.y));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
  if (bitmap == nullptr || bitmap->surface == nullptr)
    return;
  const BRect bounds = bitmap->Bounds();
  DrawBitmap(bitmap, bitmap->surface->Frame().OffsetByCopy(bounds.left, bounds.top), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
  if (bitmap == nullptr || bitmap->surface == nullptr)
    return;
  BitmapSurface& pixels = *bitmap->surface;
  Paint([&](Painter& p) { return p.DrawBitmap(pixels, source, destination, *state); });
}

void BView::DrawTree(const BRect& area)
{
  UpdateClip();
  const BRect mine = visibleFrame & area;
  if (mine.IsValid()) {
    canvas->SetUpdateArea(area);
    if (viewColor != B_TRANSPARENT_COLOR) {
      // A separate state for the background leaves the view's own colors, drawing mode and
      // blending as Draw expects them.
      DrawState fill;
      fill.highColor = viewColor;
      Paint([&](Painter& p) { return p.FillRect(Bounds(), fill, B_SOLID_HIGH); });
    }
    // Draw gets the area in view coordinates: with the origin at (100, 50), a canvas area starting
    // at (110, 60) becomes one starting at (10, 10).
    if ((flags & B_WILL_DRAW) != 0)
      Draw(mine.OffsetByCopy(-origin.x, -origin.y));
    canvas->SetUpdateArea(BRect());
  }
  // Draw may change the tree: walk it by index, each child once at most.
  for (std::size_t i = 0; i < children.size() && canvas != nullptr; ++i)
    children[i]->DrawTree(area);
}

BView* BView::ViewAt(BPoint point)
{
  UpdateClip();
  if (!visibleFrame.Contains(point))
    return nullptr;
  // The last child lies on top, so it is asked first. Its visible frame is already cut to its
  // ancestors, so a part that sticks out of its parent cannot be hit.
  for (auto child = children.rbegin(); child != children.rend(); ++child)
    if (BView* found = (*child)->ViewAt(point))
      return found;
  return this;
}

void BView::Invalidate()
{
  Invalidate(Bounds());
}

void BView::Invalidate(BRect rect)
{
  if (canvas == nullptr)
    return;
  UpdateClip();
  canvas->Invalidate(Offset(rect, origin) & visibleFrame);
}

void BView::InvalidateInParent(BRect rect)
{
  if (canvas == nullptr)
    return;
  // A root's frame is already in canvas coordinates. Any other goes through the parent, which
  // shifts it and cuts it to what can be seen there.
  if (parent == nullptr) {
    canvas->Invalidate(rect);
    return;
  }
  parent->Invalidate(rect);
}

void BView::Flush() const
{
  if (canvas != nullptr)
    canvas->Flush();
}

void BView::Sync() const
{
  Flush();
}

void BView::SetMouseEventMask(uint32 mask, uint32 /*options*/)
{
  if (window != nullptr && (mask & B_POINTER_EVENTS) != 0)
    window->HoldPointer(this);
}

void BView::DragMessage(BMessage* message, BBitmap* image, drawing_mode mode, BPoint offset,
                        BHandler* replyTo)
{
  // The image belongs to this call and is deleted on every way out, the early return included, so
  // the offer must not keep a pointer to it.
  const std::unique_ptr<BBitmap> owned(image);
  if (message == nullptr || canvas == nullptr || window == nullptr)
    return;
  window->StartDrag(MakeDragOffer(*message, image, mode, offset),
                    ReplyToCopyTarget(BMessenger(replyTo != nullptr ? replyTo : this)));
}
