/*
 * A push button that shows its press through the control's value, 1 while held down and 0
 * otherwise, and invokes its message on release inside its bounds or on Enter or Space. A press
 * starts in MouseDown, which sets tracking; MouseMoved and MouseUp act only while that is set.
 * Which button is the default is the window's state, while wantsDefault carries the wish for a
 * button that has no window yet.
 */
#include "Button.h"

#include <algorithm>
#include <cmath>

#include "ControlLook.h"
#include "Window.h"

namespace {

constexpr float kRing = 3;         // room for the default ring, on each side
constexpr float kHorizontalPad = 12;
constexpr float kVerticalPad = 4;
constexpr float kMinimumWidth = 60; // a short label still makes a button one can hit

} // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BButton::~BButton() = default;

// Without a window only the wish is stored, and AttachedToWindow calls this again to carry it out.
void BButton::MakeDefault(bool isDefault)
{
  wantsDefault = isDefault;
  BWindow* window = Window();
  if (window == nullptr)
    return;
  if (isDefault) {
    // Read before SetDefaultButton replaces it: the previous default has to be repainted too, or
    // its ring would stay on screen.
    BView* old = window->DefaultButton();
    window->SetDefaultButton(this);
    if (old != nullptr && old != this)
      old->Invalidate();
  } else if (window->DefaultButton() == this) {
    window->SetDefaultButton(nullptr);
  }
  Invalidate();
}

bool BButton::IsDefault() const
{
  return Window() != nullptr ? Window()->DefaultButton() == this : wantsDefault;
}

void BButton::AttachedToWindow()
{
  BControl::AttachedToWindow();
  if (wantsDefault)
    MakeDefault(true);
}

void BButton::DetachedFromWindow()
{
  // A button that comes back to a window is its default again.
  if (Window() != nullptr && Window()->DefaultButton() == this)
    Window()->SetDefaultButton(nullptr);
}

void BButton::Draw(BRect)
{
  const rgb_color base = ui_color(B_CONTROL_BACKGROUND_COLOR);
  const rgb_color savedHigh = HighColor();
  const BRect outer = Bounds();
  const BRect body = outer.InsetByCopy(kRing, kRing);
  const bool pressed = Value() != 0;

  // The three pixels of kRing hold a sunken edge at inset 0, a dark line at inset 1 and bare
  // background at inset 2. The body starts at inset 3 either way, so becoming the default never
  // moves the face.
  if (IsDefault()) {
    SetHighColor(ControlLook::Darken(base, 0.55f));
    StrokeRect(outer.InsetByCopy(1, 1));
    ControlLook::DrawBevel(this, outer, ViewColor(), false);
  }
  // A black outline, then the face: lit from the top left when up, shaded
  // and a touch darker while pressed.
  SetHighColor(ControlLook::Darken(base, 0.7f));
  StrokeRect(body);
  const BRect face = body.InsetByCopy(1, 1);
  const rgb_color faceColor = pressed ? ControlLook::Darken(base, 0.15f) : base;
  SetHighColor(faceColor);
  // One pixel further in, since the bevel drawn next covers the outermost pixels of the face.
  FillRect(face.InsetByCopy(1, 1));
  ControlLook::DrawBevel(this, face, faceColor, !pressed);

  font_height height;
  GetFontHeight(&height);
  const float textHeight = std::ceil(height.ascent + height.descent);
  const float width = StringWidth(Label());
  // Width() is one less than the pixels covered, hence the + 1. With bounds 0 to 99 the face runs
  // from 4 to 95, 92 pixels, so a label 40 wide starts at 4 + 26 = 30.
  const float x = std::floor(face.left + (face.Width() + 1 - width) / 2);
  const float top = std::floor(face.top + (face.Height() + 1 - textHeight) / 2);
  SetLowColor(faceColor);
  SetHighColor(IsEnabled() ? ui_color(B_CONTROL_TEXT_COLOR) : ControlLook::Darken(base, 0.35f));
  // A pressed label sinks by one pixel with its face.
  const float shift = pressed ? 1 : 0;
  DrawString(Label(), BPoint(x + shift, top + std::ceil(height.ascent) - 1 + shift));
  SetLowColor(ViewColor());
  SetHighColor(savedHigh);
}

void BButton::MouseDown(BPoint)
{
  if (!IsEnabled())
    return;
  tracking = true;
  SetValue(1);
  // Keeps moves and the release coming when the pointer leaves the button, so that tracking is
  // ended by MouseUp.
  SetMouseEventMask(B_POINTER_EVENTS);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
  // Sliding off lets the button up and sliding back presses it again; SetValue ignores an
  // unchanged value, so moves within the button repaint nothing.
  if (tracking)
    SetValue(Bounds().Contains(where) ? 1 : 0);
}

void BButton::MouseUp(BPoint where)
{
  if (!tracking)
    return;
  tracking = false;
  // The button is up again before Invoke runs, and a release outside the bounds cancels the press.
  SetValue(0);
  if (Bounds().Contains(where))
    (void)Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
  if (!IsEnabled() || numBytes != 1 || (bytes[0] != B_ENTER && bytes[0] != B_SPACE))
    return;
  (void)Invoke();
}

void BButton::GetPreferredSize(float* width, float* height)
{
  font_height fontHeight;
  GetFontHeight(&fontHeight);
  const float labelWidth = std::ceil(StringWidth(Label()));
  // Ring, outline and bevel on each side, then the padding.
  const float frame = 2 * (kRing + 2);
  // A label 40 wide needs 40 + 24 + 10 = 74 pixels and one 20 wide is raised from 54 to 60. The
  // result is one less, 73 or 59, because a BRect's width counts from its first pixel to its last.
  if (width != nullptr)
    *width = std::max(kMinimumWidth, labelWidth + 2 * kHorizontalPad + frame) - 1;
  if (height != nullptr)
    *height = std::ceil(fontHeight.ascent + fontHeight.descent) + 2 * kVerticalPad + frame - 1;
}
