// Where the kit puts the titles and items of a window's menu bar on the
// screen, for tests that click them with xdotool.
//
//   menu_places X Y < MENUS
//
// X Y is the window's content origin on the screen. MENUS has one label a
// line, indented by two spaces per level: the bar's titles, their items,
// and the items of those items' submenus. It writes "at PATH X Y" for the
// centre of each title and item, PATH being the labels from the title down
// joined by "/", then "bar BOTTOM" (the bar's bottom edge in the window)
// and "font HEIGHT" (the plain font's ascent plus descent).

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Font.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "MenuModel.h"
#include "Window.h"

namespace {

BPoint Centre(BRect r)
{
  return BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Print(const std::string& path, BPoint p)
{
  std::printf("at %s %d %d\n", path.c_str(), static_cast<int>(p.x), static_cast<int>(p.y));
}

// Reads the indented description into bar; false for a bad one.
bool Read(BMenuBar* bar)
{
  std::vector<std::pair<size_t, std::string>> lines; // level, label
  for (std::string line; std::getline(std::cin, line);) {
    if (line.empty())
      continue;
    const size_t indent = line.find_first_not_of(' ');
    if (indent % 2 != 0 || indent / 2 > 2)
      return false;
    lines.emplace_back(indent / 2, line.substr(indent));
  }
  std::vector<BMenu*> open; // the menu at each level
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& [level, label] = lines[i];
    if (level > open.size())
      return false;
    open.resize(level);
    BMenu* parent = level == 0 ? bar : open.back();
    // Titles and the items followed by deeper ones open submenus.
    const bool leaf = level > 0 && (i + 1 == lines.size() || lines[i + 1].first <= level);
    if (leaf) {
      parent->AddItem(new BMenuItem(label.c_str(), nullptr));
      continue;
    }
    auto* menu = new BMenu(label.c_str());
    parent->AddItem(menu);
    open.push_back(menu);
  }
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s X Y < MENUS\n", argv[0]);
    return 2;
  }
  const BPoint origin(std::stof(argv[1]), std::stof(argv[2]));
  auto* window = new BWindow(BRect(0, 0, 699, 299), "places", B_TITLED_WINDOW, 0);
  auto* bar = new BMenuBar(window->Bounds(), "menuBar");
  if (!Read(bar)) {
    std::fprintf(stderr, "menu_places: bad indentation\n");
    return 1;
  }
  window->AddChild(bar);

  const std::unique_ptr<MenuModel> titles = MenuModel::Of(*bar, true);
  const BPoint barOrigin = origin + bar->Frame().LeftTop();
  for (size_t t = 0; t < titles->entries.size(); ++t) {
    const std::string titlePath = titles->entries[t].label.String();
    const BRect title = titles->frames[t].OffsetByCopy(barOrigin.x, barOrigin.y);
    Print(titlePath, Centre(title));
    const MenuModel& menu = *titles->entries[t].submenu;
    const BRect menuFrame = menu.bounds.OffsetToCopy(title.left, barOrigin.y + bar->Bounds().bottom + 1);
    for (size_t i = 0; i < menu.entries.size(); ++i) {
      const std::string itemPath = titlePath + "/" + menu.entries[i].label.String();
      const BRect item = menu.frames[i].OffsetByCopy(menuFrame.left, menuFrame.top);
      Print(itemPath, Centre(item));
      if (menu.entries[i].submenu == nullptr)
        continue;
      const MenuModel& sub = *menu.entries[i].submenu;
      const BPoint subTop(menuFrame.right - 1, item.top - MenuModel::Border);
      for (size_t s = 0; s < sub.entries.size(); ++s)
        Print(itemPath + "/" + sub.entries[s].label.String(),
              Centre(sub.frames[s].OffsetByCopy(subTop.x, subTop.y)));
    }
  }
  font_height height;
  be_plain_font->GetHeight(&height);
  std::printf("bar %g\nfont %g\n", static_cast<double>(bar->Frame().bottom),
              static_cast<double>(height.ascent + height.descent));
  if (window->Lock())
    window->Quit();
  return 0;
}
