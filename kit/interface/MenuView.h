#pragma once

// Draws one open menu in its window from the menu's copy: the items in a
// bevelled column, the selected one highlighted. A menu that scrolls shows
// its items between two arrow strips, from a scroll offset down.

#include <memory>

#include "View.h"

class MenuModel;

class MenuView : public BView {
public:
  // model belongs to root, which the view keeps alive. frame is the part
  // of the menu on the screen: all of it, or less when it scrolls or is
  // cut at the screen's right edge.
  MenuView(std::shared_ptr<const MenuModel> root, const MenuModel* model, BRect frame,
           bool scrolls);
  ~MenuView() override;

  // -1 for none.
  void Select(int32 index);
  // Shows the items from offset pixels below the first.
  void ScrollTo(float offset);
  void Draw(BRect updateRect) override;

private:
  // Where the entry shows in the view.
  BRect Shown(int32 index) const;
  void DrawEntry(int32 index);
  void DrawArrows();

  std::shared_ptr<const MenuModel> root;
  const MenuModel* model;
  const bool scrolls;
  float scroll = 0;
  int32 selected = -1;
};
