#pragma once

// Where the main window's scan looks for add-ons besides the add-on folder
// beside the program file, which is always scanned first unless files are
// named.

#include <string>
#include <vector>

struct AddOnPlaces {
  // Scanned after the folder beside the program file, in this order.
  std::vector<std::string> folders;
  // When any are named, these files alone are scanned, in this order, and
  // no folder.
  std::vector<std::string> files;

  // The folders of a user's program: the machine's folder for add-ons
  // installed by hand (VANTLER_LOCAL_ADDON_DIR), then the user's own,
  // $XDG_DATA_HOME/vantler/add-ons, ~/.local/share/vantler/add-ons when
  // XDG_DATA_HOME is unset, empty or relative. Without a home folder the
  // user's folder is left out.
  static AddOnPlaces ForUser();
};
