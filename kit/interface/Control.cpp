/*
 * Holds the label, value and enabled state that controls share; each setter repaints when its
 * state really changes and returns early otherwise, so repeated calls cost no drawing.
 */
#include "Control.h"

#include "ControlLook.h"
#include "Window.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), BInvoker(message, nullptr),
      label(label != nullptr ? label : "")
{
  SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
  SetLowColor(ViewColor());
  SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
}

BControl::~BControl() = default;

void BControl::SetLabel(const char* newLabel)
{
  // A null label counts as the empty one, and the comparison is by content.
  const char* text = newLabel != nullptr ? newLabel : "";
  if (label == text)
    return;
  label = text;
  Invalidate();
}

void BControl::SetValue(int32 newValue)
{
  if (newValue == value)
    return;
  value = newValue;
  Invalidate();
}

void BControl::SetEnabled(bool newEnabled)
{
  if (newEnabled == enabled)
    return;
  enabled = newEnabled;
  Invalidate();
}

void BControl::AttachedToWindow()
{
  // Replaces the constructor's panel colour, since the parent is unknown until now.
  ControlLook::AdoptParentColor(this);
}

BMessenger BControl::DefaultTarget() const
{
  // An unattached control gets an empty messenger.
  return Window() != nullptr ? BMessenger(Window()) : BMessenger();
}
