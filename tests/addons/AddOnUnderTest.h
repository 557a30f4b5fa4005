#pragma once

// A monitor add-on of the build, loaded from build/add-ons/ as the program
// loads it, with a state folder and, where a test gives one, a machine of
// its own (a tree of kernel files) for the add-on to read.

#include <AddOnTesting.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "TempFolder.h"

// Writes text to root/relative, making its folders.
inline void WriteTree(const std::filesystem::path& root, const std::string& relative,
                      const std::string& text)
{
  const std::filesystem::path path = root / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class AddOnUnderTest {
public:
  // leaf names a file of the build's add-on folder; a path, any file.
  explicit AddOnUnderTest(const std::string& leaf)
  {
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    const std::string path =
      leaf.find('/') == std::string::npos ? std::string(VANTLER_ADDON_DIR) + "/" + leaf : leaf;
    image = load_add_on(path.c_str());
    EXPECT_GT(image, 0) << "cannot load " << leaf << ": " << strstatus(image);
    if (image > 0)
      factory = FindFactory(image);
  }
  ~AddOnUnderTest()
  {
    made.clear(); // their code lives in the image
    if (image > 0) {
      EXPECT_EQ(unload_add_on(image), B_OK);
    }
    unsetenv("XDG_STATE_HOME");
    unsetenv("VANTLER_ADDON_ROOT");
  }
  AddOnUnderTest(const AddOnUnderTest&) = delete;
  AddOnUnderTest& operator=(const AddOnUnderTest&) = delete;

  bool Loaded() const { return factory != nullptr; }

  // The add-on reads the kernel's files below root from now on.
  void UseRoot(const std::filesystem::path& root) { setenv("VANTLER_ADDON_ROOT", root.c_str(), 1); }

  // A new object, as the scan and each chart make one; deleted at the end.
  MasterTarvoInfo& Make()
  {
    MasterTarvoInfo* info = factory();
    EXPECT_NE(info, nullptr);
    KeepTexts(*info);
    made.emplace_back(info);
    return *info;
  }

  // The names of info, in index order.
  static std::vector<std::string> Names(MasterTarvoInfo& info)
  {
    std::vector<std::string> names;
    for (int index = 0; index < info.NumberOfInfos(); ++index)
      names.emplace_back(info.Name(index));
    return names;
  }

  // The index of the info named name; fails the test when there is none.
  static int IndexOf(MasterTarvoInfo& info, const std::string& name)
  {
    for (int index = 0; index < info.NumberOfInfos(); ++index)
      if (name == info.Name(index))
        return index;
    ADD_FAILURE() << "no info named " << name;
    return 0;
  }

  TempFolder state; // XDG_STATE_HOME

private:
  image_id image = 0;
  InfoClassFactory factory = nullptr;
  std::vector<std::unique_ptr<MasterTarvoInfo>> made;
};

using TestClock = std::chrono::steady_clock;

inline double SecondsSince(TestClock::time_point start)
{
  return std::chrono::duration<double>(TestClock::now() - start).count();
}
