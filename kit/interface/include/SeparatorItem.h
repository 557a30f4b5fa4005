#pragma once

// A line between groups of items; it cannot be chosen.

#include "MenuItem.h"

class BSeparatorItem : public BMenuItem {
public:
  BSeparatorItem();
  ~BSeparatorItem() override;

  // A separator stays disabled.
  void SetEnabled(bool enabled) override;
};
