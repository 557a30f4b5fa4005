#pragma once

// The fleet add-on loaded as the program loads it, for the tests and the
// benchmarks: with a settings and a state folder of its own under /tmp,
// named in XDG_CONFIG_HOME and XDG_STATE_HOME, whose fleet.conf the caller
// writes. The image is unloaded, and the folder removed, with the object.

#include <AddOnImage.h>
#include <MasterTarvoInfo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class LoadedFleet {
public:
  // addOn: the add-on's file, or its name in the add-ons folder.
  explicit LoadedFleet(const char* addOn)
  {
    char name[] = "/tmp/fleet-addon-XXXXXX";
    folder = mkdtemp(name);
    std::filesystem::create_directories(Config());
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    image = load_add_on(addOn);
    void* symbol = nullptr;
    if (image >= 0 && get_image_symbol(image, InfoClassFactoryName, B_SYMBOL_TYPE_TEXT, &symbol) == B_OK)
      factory = reinterpret_cast<InfoClassFactory>(symbol);
  }
  ~LoadedFleet()
  {
    (void)Unload();
    std::filesystem::remove_all(folder);
  }
  LoadedFleet(const LoadedFleet&) = delete;
  LoadedFleet& operator=(const LoadedFleet&) = delete;

  // The folder of fleet.conf and the files it names.
  std::string Config() const { return folder + "/config/vantler"; }
  void Settings(const std::string& text) const { std::ofstream(Config() + "/fleet.conf") << text; }

  // The image's unload, which ends its reading thread: B_OK, or why not.
  status_t Unload()
  {
    factory = nullptr;
    if (image < 0)
      return B_OK;
    const status_t unloaded = unload_add_on(image);
    image = -1;
    return unloaded;
  }

  std::string folder;
  image_id image = -1;              // negative when the add-on did not load
  InfoClassFactory factory = nullptr; // null when it has none
};
