#pragma once

// The picture beside an alert's text that tells its kind, drawn by the kit
// on the panel colour.

#include "Alert.h"
#include "View.h"

class AlertIcon : public BView {
public:
  static constexpr float Size = 32;

  AlertIcon(BPoint leftTop, alert_type type);
  void Draw(BRect updateRect) override;

private:
  void DrawInfo();
  void DrawWarning();
  void DrawStop();

  alert_type type;
};
