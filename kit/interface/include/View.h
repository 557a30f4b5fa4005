#pragma once

// A rectangle of a window (or of a bitmap) that draws itself and takes the
// input aimed at it, in a tree: each view lies in its parent's coordinates
// and owns its children.
//
// Coordinates are whole pixels with the view's top left at (0, 0); a view's
// frame is in its parent's coordinates and, like every rectangle, includes
// its right and bottom edges. All hooks run in the window's thread with the
// window locked; from any other thread lock the window before touching a
// view that belongs to it.
//
// Drawing calls draw at once into the window's backing store (or the
// bitmap), clipped to the view's visible part: its bounds within every
// parent's, less its children. What a window's views drew while a message
// was handled is presented when the handling ends, and on Flush or Sync.
// A view that belongs to no window or bitmap draws nothing.

#include <memory>
#include <vector>

#include "Font.h"
#include "GraphicsDefs.h"
#include "Handler.h"
#include "InterfaceDefs.h"
#include "Point.h"
#include "Rect.h"

class BBitmap;
class BMessage;
class BWindow;
class Canvas;
class Region;
struct DrawState;

class BView : public BHandler {
public:
  // resizingMode is one of the B_FOLLOW_... rules, flags a set of B_WILL_DRAW,
  // B_PULSE_NEEDED, B_FRAME_EVENTS, B_NAVIGABLE...; both may be given in
  // either argument, as the modes use the low 16 bits and the flags the high.
  BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
  // Deletes the children. A view still in a tree leaves it first; remove it
  // before deleting it to have its DetachedFromWindow hooks called, since a
  // destructor reaches only BView's own.
  ~BView() override;

  // Hooks.
  // After the view joined a window: its own first, then its children's.
  // Called once per attach, also for a child added by the hook itself.
  virtual void AttachedToWindow();
  // Before the view leaves a window, still in it: its own first.
  virtual void DetachedFromWindow();
  // Draws the part updateRect (view coordinates) of the view; the view
  // colour is already filled there. Called only with B_WILL_DRAW.
  virtual void Draw(BRect updateRect);
  // By default a press goes on to the parent, in its coordinates.
  virtual void MouseDown(BPoint where);
  virtual void MouseUp(BPoint where);
  // transit is B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW or
  // B_OUTSIDE_VIEW (the last only while the view has the pointer's events).
  virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
  virtual void KeyDown(const char* bytes, int32 numBytes);
  virtual void KeyUp(const char* bytes, int32 numBytes);
  // With B_PULSE_NEEDED, at each pulse of the window.
  virtual void Pulse();
  // With B_FRAME_EVENTS, once the frame (and the children's, by their
  // resizing modes) has changed, in a window: the new width and height
  // (Bounds().Width(), Height()) or the new left top in the parent.
  virtual void FrameResized(float newWidth, float newHeight);
  virtual void FrameMoved(BPoint newPosition);
  // The size the view would like; the default is its current size.
  virtual void GetPreferredSize(float* width, float* height);
  virtual void ResizeToPreferred();
  // The focus view of a window gets its keys.
  virtual void MakeFocus(bool focus = true);
  bool IsFocus() const;

  // The tree. AddChild puts child at the end (or before before, a child of
  // this view) and attaches it when this view is attached; a child that has
  // a parent already is refused. RemoveChild returns whether child was a
  // child of this view.
  void AddChild(BView* child, BView* before = nullptr);
  bool RemoveChild(BView* child);
  bool RemoveSelf();
  BView* Parent() const { return parent; }
  // Null for a view in no window, and for a view in a bitmap.
  BWindow* Window() const { return window; }
  int32 CountChildren() const { return static_cast<int32>(children.size()); }
  BView* ChildAt(int32 index) const;
  BView* NextSibling() const;
  BView* PreviousSibling() const;
  // This view or the first one below it with that name.
  BView* FindView(const char* name) const;

  // Geometry.
  BRect Frame() const { return frame; }
  BRect Bounds() const { return frame.OffsetToCopy(0, 0); }
  void MoveTo(BPoint where);
  void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
  void MoveBy(float dx, float dy) { MoveTo(frame.left + dx, frame.top + dy); }
  // The new Bounds().Width() and Height(): a view 10 pixels wide has width 9.
  void ResizeTo(float width, float height);
  void ResizeBy(float dw, float dh) { ResizeTo(frame.Width() + dw, frame.Height() + dh); }
  uint32 ResizingMode() const { return resizingMode; }
  void SetResizingMode(uint32 mode) { resizingMode = mode & 0xffff; }
  uint32 Flags() const { return flags; }
  void SetFlags(uint32 newFlags);

  // Conversions between this view's coordinates and its parent's or the
  // screen's. The screen is reached only through a window; without one the
  // view's root counts as the screen's origin.
  BPoint ConvertToParent(BPoint point) const;
  BRect ConvertToParent(BRect rect) const;
  BPoint ConvertFromParent(BPoint point) const;
  BRect ConvertFromParent(BRect rect) const;
  BPoint ConvertToScreen(BPoint point) const;
  void ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
  BRect ConvertToScreen(BRect rect) const;
  void ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }
  BPoint ConvertFromScreen(BPoint point) const;
  void ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }
  BRect ConvertFromScreen(BRect rect) const;
  void ConvertFromScreen(BRect* rect) const { *rect = ConvertFromScreen(*rect); }

  // Colours. The view colour fills the view before Draw; with
  // B_TRANSPARENT_COLOR the view is never filled and keeps what lies there.
  virtual void SetViewColor(rgb_color color);
  void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor(make_color(r, g, b, a)); }
  rgb_color ViewColor() const { return viewColor; }
  void SetHighColor(rgb_color color);
  void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor(make_color(r, g, b, a)); }
  rgb_color HighColor() const;
  void SetLowColor(rgb_color color);
  void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor(make_color(r, g, b, a)); }
  rgb_color LowColor() const;

  void SetDrawingMode(drawing_mode mode);
  drawing_mode DrawingMode() const;
  void SetBlendingMode(source_alpha source, alpha_function function);
  void GetBlendingMode(source_alpha* source, alpha_function* function) const;
  void SetPenSize(float size);
  float PenSize() const;
  void MovePenTo(BPoint where) { penLocation = where; }
  void MovePenTo(float x, float y) { MovePenTo(BPoint(x, y)); }
  void MovePenBy(float dx, float dy) { penLocation += BPoint(dx, dy); }
  BPoint PenLocation() const { return penLocation; }

  // Fonts. mask names the properties of font to take (B_FONT_ALL...).
  void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
  void GetFont(BFont* font) const { *font = this->font; }
  void SetFontSize(float size) { font.SetSize(size); }
  void GetFontHeight(font_height* height) const { font.GetHeight(height); }
  float StringWidth(const char* text) const { return font.StringWidth(text); }
  float StringWidth(const char* text, int32 length) const { return font.StringWidth(text, length); }

  // Drawing, in view coordinates.
  void FillRect(BRect rect, pattern fill = B_SOLID_HIGH);
  void StrokeRect(BRect rect, pattern fill = B_SOLID_HIGH);
  // From the pen (or from start) to end; the pen moves to end.
  void StrokeLine(BPoint end, pattern fill = B_SOLID_HIGH);
  void StrokeLine(BPoint start, BPoint end, pattern fill = B_SOLID_HIGH);
  // Without anti-aliasing: a pixel is filled when its centre is inside
  // (even-odd rule; a centre on a left or top edge counts as inside).
  void FillPolygon(const BPoint* points, int32 count, pattern fill = B_SOLID_HIGH);
  // The pen is on the baseline at the start of the text, and moves to its
  // end. A length counts bytes of UTF-8.
  void DrawString(const char* text);
  void DrawString(const char* text, BPoint where);
  void DrawString(const char* text, int32 length, BPoint where);
  // The whole bitmap with its top left at where (the pen when not given),
  // or its part source scaled into destination.
  void DrawBitmap(const BBitmap* bitmap);
  void DrawBitmap(const BBitmap* bitmap, BPoint where);
  void DrawBitmap(const BBitmap* bitmap, BRect destination);
  void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);

  // Asks for an update (view colour, then Draw) of the whole view or of rect
  // (view coordinates), after the message being handled.
  void Invalidate();
  void Invalidate(BRect rect);
  // Present what was drawn now, rather than at the end of the message. With
  // drawing that is synchronous, both return when it is on its way to the
  // screen.
  void Flush() const;
  void Sync() const;

  // With B_POINTER_EVENTS the view gets every mouse event, wherever the
  // pointer is, until the buttons are released. Only while the view is in a
  // window and a button is held; otherwise it does nothing.
  void SetMouseEventMask(uint32 mask, uint32 options = 0);

  // Drags a copy of message out of the window while the press that is
  // going on lasts, with image following the pointer, drawn in mode, and
  // offset the point of the image under the pointer. Takes image over with
  // its views, and returns at once. A drop target that takes the message's
  // B_COPY_TARGET offer names a file, which the kit makes empty; the target
  // then answers with a B_COPY_TARGET message, "directory" (entry_ref) and
  // "name" (string), sent to replyTo, or to this view when null. Does
  // nothing but free image outside a window.
  void DragMessage(BMessage* message, BBitmap* image, drawing_mode mode, BPoint offset,
                   BHandler* replyTo = nullptr);

private:
  friend class BWindow;
  friend class BBitmap;

  // Attaches the subtree to a canvas (and window), then calls the attach
  // hooks when there is a window; Detach calls the detach hooks first.
  void Attach(Canvas* newCanvas, BWindow* newWindow);
  void Detach();
  void SetCanvas(Canvas* newCanvas, BWindow* newWindow);
  void CallAttached();
  void CallDetached();
  bool HasInTree(const BView* view) const;

  // Moves and sizes the children by their resizing modes after this view's
  // size changed by dw, dh; collects the views whose frame changed.
  void FollowParent(float dw, float dh, std::vector<BView*>* resized, std::vector<BView*>* moved);
  void ParentResized(float dw, float dh, std::vector<BView*>* resized, std::vector<BView*>* moved);
  static void SendFrameEvents(const std::vector<BView*>& resized, const std::vector<BView*>& moved);

  // Where the view's (0, 0) lies on its canvas, and the canvas pixels it may
  // draw on; recomputed when the tree or its geometry changed.
  void UpdateClip();
  BPoint CanvasOrigin();
  // Draws with the view's origin and clip; draw returns the changed pixels.
  template <typename Drawing>
  void Paint(Drawing draw);
  // Fills and draws the subtree's part of area (canvas coordinates).
  void DrawTree(const BRect& area);
  // The deepest view under point (canvas coordinates), this one included.
  BView* ViewAt(BPoint point);
  void InvalidateInParent(BRect rect);

  BRect frame;
  uint32 resizingMode;
  uint32 flags;
  BView* parent = nullptr;
  std::vector<BView*> children; // owned
  BWindow* window = nullptr;
  Canvas* canvas = nullptr;

  rgb_color viewColor;
  std::unique_ptr<DrawState> state;
  BPoint penLocation;
  BFont font;

  bool attachedCalled = false; // AttachedToWindow ran, DetachedFromWindow not yet

  // The clip cache: valid while clipGeneration matches the canvas's.
  uint32 clipGeneration = 0;
  BPoint origin;       // of the view's (0, 0) on the canvas
  BRect visibleFrame;  // the view's bounds within its parents', canvas pixels
  std::unique_ptr<Region> clip; // visibleFrame less the children
};
