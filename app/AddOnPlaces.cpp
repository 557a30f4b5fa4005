/*
 * Lists the folders to scan, the machine's before the user's, and names no files, so the folders
 * count.
 */
#include "AddOnPlaces.h"

#include <UserFiles.h>

#include "VantlerSettings.h"

AddOnPlaces AddOnPlaces::ForUser()
{
  AddOnPlaces places;
  places.folders.push_back(LocalAddOnFolder);
  if (const std::string data = UserFolder("XDG_DATA_HOME", ".local/share"); !data.empty())
    places.folders.push_back(data + "/vantler/add-ons");
  return places;
}
