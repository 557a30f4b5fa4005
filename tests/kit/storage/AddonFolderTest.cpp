// The steps by which the program finds and lists the add-on folder beside
// its own file: the entry of the program file, replaced by its parent, made
// a path, "./add-ons" appended without normalising, opened as a folder, and
// read with one entry object reused as the cursor.

#include <Directory.h>
#include <Entry.h>
#include <Path.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

struct Found {
  std::string path;
  std::vector<std::string> names;
};

Found FindAddons(const entry_ref& programRef)
{
  auto entry = std::make_unique<BEntry>(&programRef, false);
  (void)entry->GetParent(entry.get());
  BPath path(entry.get());
  (void)path.Append("./add-ons", false);
  auto dir = std::make_unique<BDirectory>(path.Path());

  Found found;
  found.path = path.Path() != nullptr ? path.Path() : "";
  (void)dir->Rewind();
  while (dir->GetNextEntry(entry.get(), false) == B_OK) {
    char name[B_FILE_NAME_LENGTH];
    EXPECT_EQ(entry->GetName(name), B_OK);
    found.names.push_back(name);
  }
  return found;
}

entry_ref RefFor(const std::string& path)
{
  entry_ref ref;
  EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
  return ref;
}

} // namespace

TEST(AddonFolder, FoundBesideTheProgramFile)
{
  TempFolder folder;
  folder.Folder("bin/add-ons/folder");
  folder.File("bin/Vantler");
  for (const char* name : {"Tachlet", "Zeta", "alpha", "empty-file"})
    folder.File(std::string("bin/add-ons/") + name);
  folder.Link("nowhere", "bin/add-ons/broken");

  Found found = FindAddons(RefFor(folder / "bin/Vantler"));
  EXPECT_EQ(found.path, folder / "bin/./add-ons");
  EXPECT_EQ(found.names, (std::vector<std::string>{"Tachlet", "Zeta", "alpha", "broken",
                                                   "empty-file", "folder"}));
}

TEST(AddonFolder, MissingFolderListsNothing)
{
  TempFolder folder;
  folder.File("Vantler");
  Found found = FindAddons(RefFor(folder / "Vantler"));
  EXPECT_EQ(found.path, folder / "./add-ons");
  EXPECT_TRUE(found.names.empty());

  // A ref that names nothing gives no path and no listing, without a crash.
  Found none = FindAddons(entry_ref());
  EXPECT_EQ(none.path, "");
  EXPECT_TRUE(none.names.empty());
}

TEST(AddonFolder, ProgramReachedThroughALinkLooksBesideTheLink)
{
  // The ref of a link is not followed, which is why the application's ref
  // must name the program file itself.
  TempFolder folder;
  folder.Folder("lib/add-ons");
  folder.File("lib/add-ons/Tachlet");
  folder.File("lib/Vantler");
  folder.Link("lib/Vantler", "vantler");
  EXPECT_EQ(FindAddons(RefFor(folder / "vantler")).path, folder / "./add-ons");
}

TEST(AddonFolder, BesideThisTestProgram)
{
  BEntry self("/proc/self/exe", true);
  ASSERT_EQ(self.InitCheck(), B_OK);
  entry_ref ref;
  ASSERT_EQ(self.GetRef(&ref), B_OK);
  const auto program = std::filesystem::canonical("/proc/self/exe");

  Found found = FindAddons(ref);
  EXPECT_EQ(found.path, program.parent_path().string() + "/./add-ons");

  std::vector<std::string> want;
  std::error_code ignored;
  for (const auto& item : std::filesystem::directory_iterator(program.parent_path() / "add-ons", ignored))
    want.push_back(item.path().filename().string());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(found.names, want);
}
