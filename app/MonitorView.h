#pragma once

// The base of every monitor display: a view that follows its parent on all
// sides, samples on its window's pulse and redoes its layout when resized.

#include <View.h>

class MonitorView : public BView {
public:
  MonitorView(BRect frame, const char* name);
  ~MonitorView() override;

  void Pulse() override = 0;
  void FrameResized(float width, float height) override = 0;

  // A view to configure the display with; none of the program's displays
  // has one yet.
  virtual BView* GetPreferenceView() = 0;
  virtual float GetValue() = 0;
};
