#pragma once

// A push button: a bevelled label that sends its message when the user
// presses and releases the mouse on it, or presses Enter while it is the
// window's default button (or Space or Enter while it has the focus).

#include "Control.h"

class BButton : public BControl {
public:
  // Takes message.
  BButton(BRect frame, const char* name, const char* label, BMessage* message,
          uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
          uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
  ~BButton() override;

  // The default button is drawn with a dark ring and gets the window's
  // Enter key. Every button keeps room for the ring, so that making one the
  // default moves nothing. Before the button is in a window, takes effect
  // when it joins one.
  virtual void MakeDefault(bool isDefault);
  bool IsDefault() const;

  void AttachedToWindow() override;
  void DetachedFromWindow() override;
  void Draw(BRect updateRect) override;
  void MouseDown(BPoint where) override;
  void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
  void MouseUp(BPoint where) override;
  void KeyDown(const char* bytes, int32 numBytes) override;
  // From the label's width and the font's height, with the bevel, padding
  // and the default ring around them.
  void GetPreferredSize(float* width, float* height) override;

private:
  bool wantsDefault = false; // asked before the button was in a window
  bool tracking = false;     // a press on it has not been released
};
