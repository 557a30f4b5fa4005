#pragma once

// A view the user works to make something happen: it has a label, a value
// and an enabled state, and sends its message to its target (its window,
// unless another target was set) when it is used.

#include "Invoker.h"
#include "String.h"
#include "View.h"

class BControl : public BView, public BInvoker {
public:
  // Takes message.
  BControl(BRect frame, const char* name, const char* label, BMessage* message,
           uint32 resizingMode, uint32 flags);
  ~BControl() override;

  virtual void SetLabel(const char* newLabel);
  const char* Label() const { return label.String(); }
  // A change redraws the control.
  virtual void SetValue(int32 newValue);
  int32 Value() const { return value; }
  // A disabled control is drawn greyed and ignores the mouse and the keys.
  virtual void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled; }

  // Takes the parent's view colour.
  void AttachedToWindow() override;

protected:
  // The window, while the control is in one.
  BMessenger DefaultTarget() const override;

private:
  BString label;
  int32 value = 0;
  bool enabled = true;
};
