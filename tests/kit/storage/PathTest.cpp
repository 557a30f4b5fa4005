/*
 * Checks BPath as text and as a place on disk. Without normalising, SetTo and Append join strings,
 * cut trailing slashes and make a relative path absolute, but leave dots and doubled slashes
 * inside it alone. With normalising they consult the file system. Shown and Error turn a path or a
 * status into the same kind of string, so that one table can hold good results and failures side
 * by side.
 */
#include <Entry.h>
#include <Path.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

// What a path reads back as: its text, or the failure.
std::string Shown(const BPath& path)
{
  // A failure cannot be mistaken for a path, since the paths expected here start with a slash.
  if (path.InitCheck() != B_OK)
    return "error: " + std::string(strstatus(path.InitCheck()));
  EXPECT_NE(path.Path(), nullptr);
  return path.Path();
}

std::string Error(status_t status) { return "error: " + std::string(strstatus(status)); }

} // namespace

TEST(Path, SetToKeepsThePathAsWritten)
{
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    const char* dir;
    const char* leaf;
    std::string want;
  };
  const Case cases[] = {
    {"/usr/bin", nullptr, "/usr/bin"},
    {"/usr/bin/", nullptr, "/usr/bin"},
    {"///", nullptr, "/"},
    {"/usr//bin", nullptr, "/usr//bin"},
    {"/usr/./bin/../lib", nullptr, "/usr/./bin/../lib"},
    {"/", "etc", "/etc"},
    {"/usr/", "bin", "/usr/bin"},
    {"/usr", "./bin/", "/usr/./bin"},
    {"relative/dir", "leaf", cwd + "/relative/dir/leaf"},
    {"/usr", "/etc", Error(B_BAD_VALUE)},
    {"/usr", "", Error(B_BAD_VALUE)},
    {"", nullptr, Error(B_BAD_VALUE)},
    {nullptr, nullptr, Error(B_BAD_VALUE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir ? c.dir : "(null)") + " + " + (c.leaf ? c.leaf : "(null)"));
    // The path holds a value beforehand, so a refused SetTo that kept it would read "/before" and
    // not the error.
    BPath path("/before");
    (void)path.SetTo(c.dir, c.leaf);
    EXPECT_EQ(Shown(path), c.want);
  }
  // This is B_PATH_NAME_LENGTH bytes with the slash, which leaves no room for the closing NUL. The
  // one below is a byte shorter and just fits.
  const std::string tooLong = "/" + std::string(B_PATH_NAME_LENGTH - 1, 'p');
  EXPECT_EQ(Shown(BPath(tooLong.c_str())), Error(B_NAME_TOO_LONG));
  const std::string longest = "/" + std::string(B_PATH_NAME_LENGTH - 2, 'p');
  EXPECT_EQ(Shown(BPath(longest.c_str())), longest);
}

TEST(Path, AppendDoesNotNormalise)
{
  BPath path("/opt/vantler/bin");
  EXPECT_EQ(path.Append("./add-ons"), B_OK);
  EXPECT_STREQ(path.Path(), "/opt/vantler/bin/./add-ons");
  // The leaf is what follows the last slash of the joined path, not the whole string that was
  // appended.
  EXPECT_STREQ(path.Leaf(), "add-ons");
  EXPECT_EQ(path.Append("../x/"), B_OK);
  EXPECT_STREQ(path.Path(), "/opt/vantler/bin/./add-ons/../x");

  BPath root("/");
  EXPECT_EQ(root.Append("etc"), B_OK);
  EXPECT_STREQ(root.Path(), "/etc");
}

TEST(Path, RefusedAppendLeavesThePathUnset)
{
  // Keeping the old path would hand the caller a folder it did not ask for.
  for (const char* relative : {"/etc", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(relative ? relative : "(null)");
    BPath path("/usr/bin");
    EXPECT_EQ(path.Append(relative), B_BAD_VALUE);
    EXPECT_EQ(path.InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(path.Path(), nullptr);
    EXPECT_EQ(path.Leaf(), nullptr);
  }
  BPath unset;
  // An unset path reports B_NO_INIT even though "x" would be a good leaf; there is nothing to
  // append it to.
  EXPECT_EQ(unset.Append("x"), B_NO_INIT);
  EXPECT_EQ(unset.Path(), nullptr);
}

TEST(Path, NormalisingResolvesAllButTheLastComponent)
{
  TempFolder folder;
  folder.Folder("a/b");
  folder.File("a/file");
  folder.Link("a", "a-link");
  folder.Link("file", "a/file-link");

  struct Case {
    const char* name;
    std::string dir;
    const char* leaf;
    std::string want;
  };
  // The folder part must exist, as its links and dots are resolved on disk, while the last
  // component may be a link or missing. A ".." as leaf is the exception: it is resolved too, so
  // a/b with ".." gives a and not a/b/.. as text.
  const Case cases[] = {
    {"dots and slashes", folder / "a/./b//../b/", nullptr, folder / "a/b"},
    {"linked folder", folder / "a-link/b", nullptr, folder / "a/b"},
    {"final link kept", folder / "a/file-link", nullptr, folder / "a/file-link"},
    {"dot-dot leaf", folder / "a/b", "..", folder / "a"},
    {"not there yet", folder / "a/./new", nullptr, folder / "a/new"},
    {"missing folder", folder / "none/x", nullptr, Error(B_ENTRY_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(BPath(c.dir.c_str(), c.leaf, true)), c.want);
  }

  BPath appended(folder.Path().c_str());
  // Normalising covers the whole joined path, so the link in the appended part is resolved as
  // well.
  EXPECT_EQ(appended.Append("a-link/./b", true), B_OK);
  EXPECT_EQ(Shown(appended), folder / "a/b");
}

TEST(Path, LeafAndParent)
{
  TempFolder folder;
  folder.Folder("a/b");
  struct Case {
    std::string path;
    const char* leaf;
    std::string parent;
  };
  // Ordinary leaves are cut off as text, which is why "/usr/./bin" has the parent "/usr/." with
  // its dot kept. The root has an empty leaf and no parent.
  const Case cases[] = {
    {"/usr/bin", "bin", "/usr"},
    {"/usr", "usr", "/"},
    {"/usr//bin", "bin", "/usr"},
    {"/usr/./bin", "bin", "/usr/."},
    {"/", "", Error(B_ENTRY_NOT_FOUND)},
    // Cutting off "." or ".." would not give the folder above.
    {folder / "a/b/..", "..", folder.Path()},
    {folder / "a/.", ".", folder.Path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    BPath path(c.path.c_str());
    EXPECT_STREQ(path.Leaf(), c.leaf);
    BPath parent("/before");
    (void)path.GetParent(&parent);
    EXPECT_EQ(Shown(parent), c.parent);
    // And in place, as the program does with entries.
    (void)path.GetParent(&path);
    // Source and target are the same object, so the old text must be read before it is replaced.
    // When there is no parent, the path itself ends up holding the error.
    EXPECT_EQ(Shown(path), c.parent);
  }
  BPath unset;
  BPath parent("/before");
  EXPECT_EQ(unset.GetParent(&parent), B_NO_INIT);
  // The failed call also clears the target, which held "/before".
  EXPECT_EQ(parent.Path(), nullptr);
}

TEST(Path, FromAnEntry)
{
  TempFolder folder;
  folder.Link("nowhere", "broken");
  BEntry link((folder / "broken").c_str());
  BPath path(&link);
  // Taking the path of an entry does not follow the link, so a broken one still gives a path.
  EXPECT_EQ(Shown(path), folder / "broken");

  BEntry unset;
  EXPECT_EQ(path.SetTo(&unset), B_NO_INIT);
  // The path held the link before; a failed SetTo must not leave it there.
  EXPECT_EQ(path.Path(), nullptr);
  EXPECT_EQ(path.SetTo(static_cast<const BEntry*>(nullptr)), B_BAD_VALUE);
}
