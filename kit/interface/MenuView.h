#pragma once

// Draws one open menu in its window from the menu's copy: the items in a
// bevelled column, the selected one highlighted.

#include <memory>

#include "View.h"

class MenuModel;

class MenuView : public BView {
public:
  // model belongs to root, which the view keeps alive.
  MenuView(std::shared_ptr<const MenuModel> root, const MenuModel* model);
  ~MenuView() override;

  // -1 for none.
  void Select(int32 index);
  void Draw(BRect updateRect) override;

private:
  void DrawEntry(int32 index);

  std::shared_ptr<const MenuModel> root;
  const MenuModel* model;
  int32 selected = -1;
};
