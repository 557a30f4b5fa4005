#include "AddOnPlaces.h"

#include <cstdlib>

#include "VantlerSettings.h"

namespace {

// An environment variable that holds an absolute path, or null; relative
// paths are invalid there and to be ignored.
const char* AbsolutePath(const char* variable)
{
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

} // namespace

AddOnPlaces AddOnPlaces::ForUser()
{
  AddOnPlaces places;
  places.folders.push_back(LocalAddOnFolder);
  if (const char* data = AbsolutePath("XDG_DATA_HOME"))
    places.folders.push_back(std::string(data) + "/vantler/add-ons");
  else if (const char* home = AbsolutePath("HOME"))
    places.folders.push_back(std::string(home) + "/.local/share/vantler/add-ons");
  return places;
}
