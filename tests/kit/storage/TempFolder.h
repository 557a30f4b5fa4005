#pragma once

// A fresh folder for one test, removed with everything in it. Its path is
// resolved, so it compares equal to the paths the kit gives back.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class TempFolder {
public:
  TempFolder()
  {
    std::string pattern = testing::TempDir() + "vantler-storage-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      ADD_FAILURE() << "cannot create a folder from " << pattern;
    path = std::filesystem::canonical(pattern).string();
  }
  ~TempFolder()
  {
    std::error_code ignored;
    // Folders a test locked must open again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path; }
  std::string operator/(const std::string& relative) const { return path + "/" + relative; }

  void File(const std::string& relative, const std::string& content = "") const
  {
    std::ofstream(*this / relative) << content;
  }
  void Folder(const std::string& relative) const
  {
    std::filesystem::create_directories(*this / relative);
  }
  // A symbolic link at relative whose text is target, as given.
  void Link(const std::string& target, const std::string& relative) const
  {
    std::filesystem::create_symlink(target, *this / relative);
  }

private:
  std::string path;
};
