/*
 * Checks how BEntry and entry_ref name a place in the file system: a folder that must exist and a
 * leaf that need not. The fixture lays out one small tree of files, folders and links, and its
 * helpers turn a path into a ref and an entry back into a path, so that most tests go in by one
 * form and compare the other. Many tests also look at failure: the status stays readable through
 * InitCheck, and an entry or buffer that held something before must not keep it.
 */
#include <Entry.h>
#include <Path.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

class EntryTest : public testing::Test {
protected:
  void SetUp() override
  {
    // The nested path comes first, since the files and links after it are put into "dir". A link's
    // target is read from the folder that holds the link, so "file" inside dir means dir/file, and
    // "loop" leads to itself.
    folder.Folder("dir/sub");
    folder.File("dir/file", "text");
    folder.Link("dir", "dir-link");
    folder.Link("file", "dir/file-link");
    folder.Link("file-link", "dir/link-to-link");
    folder.Link("nowhere", "dir/broken");
    folder.Link("loop", "dir/loop");
  }

  std::string Path(const BEntry& entry)
  {
    BPath path;
    EXPECT_EQ(entry.GetPath(&path), B_OK);
    // A std::string must not be built from a null pointer, so a path that failed reads as empty
    // and the caller's comparison fails normally.
    return path.Path() != nullptr ? path.Path() : "";
  }

  entry_ref Ref(const std::string& path)
  {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
    return ref;
  }

  TempFolder folder;
};

} // namespace

TEST_F(EntryTest, RefIdentifiesTheEntryWhicheverPathLeadsThere)
{
  const entry_ref ref = Ref(folder / "dir/file");
  EXPECT_STREQ(ref.name, "file");
  for (const char* other : {"dir/./file", "dir/sub/../file", "dir//file", "dir-link/file"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(Ref(folder / other), ref);
  }
  EXPECT_NE(Ref(folder / "dir/sub"), ref);
  // There is no dir/sub/file. Making a ref needs just the folder, so this still yields one, and it
  // differs from ref by its folder alone.
  EXPECT_NE(Ref(folder / "dir/sub/file"), ref); // same name, other folder
  EXPECT_NE(entry_ref(), ref);
  EXPECT_EQ(entry_ref(), entry_ref());

  // The ref of a link names the link, not what it leads to.
  EXPECT_STREQ(Ref(folder / "dir/file-link").name, "file-link");
}

TEST_F(EntryTest, RefIsAPlainValue)
{
  std::vector<entry_ref> refs;
  {
    // The original is destroyed at the end of this block, before the copies are read, so a copy
    // that still pointed into it would show.
    auto original = std::make_unique<entry_ref>(Ref(folder / "dir/file"));
    refs.push_back(*original);
    refs.push_back(*original);
  }
  entry_ref assigned;
  assigned = refs.back();
  EXPECT_STREQ(assigned.name, "file");
  EXPECT_EQ(assigned, refs.front());

  BEntry entry(&assigned);
  ASSERT_EQ(entry.InitCheck(), B_OK);
  EXPECT_EQ(Path(entry), folder / "dir/file");
}

TEST_F(EntryTest, SetToPath)
{
  const std::string longName(255, 'n');
  folder.File("dir/" + longName);
  struct Case {
    const char* name;
    std::string path;
    status_t status;
    std::string want; // the entry's path
  };
  const Case cases[] = {
    {"file", folder / "dir/file", B_OK, folder / "dir/file"},
    {"folder", folder / "dir/sub", B_OK, folder / "dir/sub"},
    {"trailing slash", folder / "dir/sub/", B_OK, folder / "dir/sub"},
    {"dot leaf", folder / "dir/sub/.", B_OK, folder / "dir/sub"},
    {"dot-dot leaf", folder / "dir/sub/..", B_OK, folder / "dir"},
    {"linked folder", folder / "dir-link/file", B_OK, folder / "dir/file"},
    {"nothing there yet", folder / "dir/new", B_OK, folder / "dir/new"},
    {"root", "/", B_OK, "/"},
    {"leaf of 255 bytes", folder / "dir/" + longName, B_OK, folder / "dir/" + longName},
    {"leaf of 256 bytes", folder / "dir/" + longName + "n", B_NAME_TOO_LONG, ""},
    {"missing folder", folder / "none/file", B_ENTRY_NOT_FOUND, ""},
    {"file as folder", folder / "dir/file/x", B_NOT_A_DIRECTORY, ""},
    {"empty path", "", B_BAD_VALUE, ""},
    {"path too long", "/" + std::string(B_PATH_NAME_LENGTH, 'p'), B_NAME_TOO_LONG, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a valid entry, so that a failing SetTo has something it could wrongly
    // keep.
    BEntry entry((folder / "dir/file").c_str());
    EXPECT_EQ(entry.SetTo(c.path.c_str()), c.status);
    EXPECT_EQ(entry.InitCheck(), c.status);
    if (c.status == B_OK) {
      EXPECT_EQ(Path(entry), c.want);
      continue;
    }
    // A failed SetTo leaves nothing of the entry before.
    entry_ref ref;
    // GetRef gives the status of the failed SetTo, not a general B_NO_INIT, so the reason stays
    // available to later callers.
    EXPECT_EQ(entry.GetRef(&ref), c.status);
    EXPECT_FALSE(entry.Exists());
  }
  // The cast picks the constructor that takes a path; a bare nullptr would fit the one for an
  // entry_ref as well.
  BEntry none(static_cast<const char*>(nullptr));
  EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);
}

TEST_F(EntryTest, RelativePathStartsAtTheCurrentFolder)
{
  auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder / "dir");
  BEntry entry("sub/../file");
  // The current folder belongs to the whole process, so it is put back before any assertion can
  // leave the test. Going back before the path is read also shows that the entry was resolved when
  // it was made, not when it is asked.
  std::filesystem::current_path(before);
  ASSERT_EQ(entry.InitCheck(), B_OK);
  EXPECT_EQ(Path(entry), folder / "dir/file");
}

TEST_F(EntryTest, KindsLookAtTheEntryItself)
{
  struct Case {
    const char* path;
    bool traverse;
    bool exists, file, directory, link;
  };
  // No more than one of the last three is true in a row. A link read without traversing is neither
  // file nor folder, whatever it leads to, and a broken one still exists. "dir/new" is a valid
  // entry for which all four answers are false.
  const Case cases[] = {
    {"dir/file", false, true, true, false, false},
    {"dir/sub", false, true, false, true, false},
    {"dir/file-link", false, true, false, false, true},
    {"dir/file-link", true, true, true, false, false},
    {"dir-link", false, true, false, false, true},
    {"dir-link", true, true, false, true, false},
    {"dir/broken", false, true, false, false, true},
    {"dir/new", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.traverse ? " traversed" : ""));
    BEntry entry((folder / c.path).c_str(), c.traverse);
    ASSERT_EQ(entry.InitCheck(), B_OK);
    EXPECT_EQ(entry.Exists(), c.exists);
    EXPECT_EQ(entry.IsFile(), c.file);
    EXPECT_EQ(entry.IsDirectory(), c.directory);
    EXPECT_EQ(entry.IsSymLink(), c.link);
  }
  BEntry unset;
  EXPECT_FALSE(unset.Exists() || unset.IsFile() || unset.IsDirectory() || unset.IsSymLink());
}

TEST_F(EntryTest, TraversingFollowsLinksToTheirEnd)
{
  // Two links lie on the way, link-to-link to file-link to file, so following a single step would
  // stop at dir/file-link.
  BEntry chain((folder / "dir/link-to-link").c_str(), true);
  ASSERT_EQ(chain.InitCheck(), B_OK);
  EXPECT_EQ(Path(chain), folder / "dir/file");

  BEntry broken((folder / "dir/broken").c_str(), true);
  // The same link opens with B_OK when it is not traversed; only following it needs the target to
  // be there.
  EXPECT_EQ(broken.InitCheck(), B_ENTRY_NOT_FOUND);
  BEntry loop((folder / "dir/loop").c_str(), true);
  EXPECT_EQ(loop.InitCheck(), B_LINK_LIMIT);

  // From a ref too; the ref itself still names the link.
  const entry_ref ref = Ref(folder / "dir/file-link");
  BEntry followed(&ref, true);
  ASSERT_EQ(followed.InitCheck(), B_OK);
  EXPECT_EQ(Path(followed), folder / "dir/file");
  BEntry kept(&ref, false);
  EXPECT_EQ(Path(kept), folder / "dir/file-link");
}

TEST_F(EntryTest, GetParentWalksUpToTheRoot)
{
  BEntry entry((folder / "dir/sub").c_str());
  std::vector<std::string> walked;
  status_t status;
  // The entry is both source and target here, so GetParent must finish reading it before it writes
  // the result. The root has no parent, which ends the walk and leaves the entry unset with that
  // status.
  while ((status = entry.GetParent(&entry)) == B_OK)
    walked.push_back(Path(entry));
  EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
  EXPECT_EQ(entry.InitCheck(), B_ENTRY_NOT_FOUND);

  std::vector<std::string> want;
  // For a test folder /tmp/t this collects /tmp/t/dir, /tmp/t, /tmp and /. The check stands after
  // the push so that the root is included, and the loop needs it because parent_path of the root
  // is the root again.
  for (auto p = std::filesystem::path(folder / "dir"); ; p = p.parent_path()) {
    want.push_back(p.string());
    if (p == p.root_path())
      break;
  }
  EXPECT_EQ(walked, want);

  // The parent of a link is the folder that holds the link.
  BEntry link((folder / "dir-link").c_str());
  BEntry parent;
  ASSERT_EQ(link.GetParent(&parent), B_OK);
  EXPECT_EQ(Path(parent), folder.Path());

  BEntry unset;
  BEntry target((folder / "dir").c_str());
  EXPECT_EQ(unset.GetParent(&target), B_NO_INIT);
  // The target was a valid folder before the call, so a failed GetParent has cleared it.
  EXPECT_EQ(target.InitCheck(), B_NO_INIT);
  EXPECT_EQ(link.GetParent(nullptr), B_BAD_VALUE);
}

TEST_F(EntryTest, GetNameFillsAFileNameBuffer)
{
  const std::string longName(255, 'x');
  folder.File(longName);
  // On the heap and exactly B_FILE_NAME_LENGTH long, so a byte written past
  // the end is a sanitizer report.
  auto buffer = std::make_unique<char[]>(B_FILE_NAME_LENGTH);

  BEntry entry((folder / longName).c_str());
  ASSERT_EQ(entry.GetName(buffer.get()), B_OK);
  EXPECT_EQ(std::string(buffer.get()), longName);

  BEntry root("/");
  ASSERT_EQ(root.GetName(buffer.get()), B_OK);
  EXPECT_STREQ(buffer.get(), "/");

  BEntry unset;
  EXPECT_EQ(unset.GetName(buffer.get()), B_NO_INIT);
  // The buffer still held "/" from the root above; failure must empty it so that no old name is
  // taken for this entry's.
  EXPECT_STREQ(buffer.get(), "");
  EXPECT_EQ(entry.GetName(nullptr), B_BAD_VALUE);
}

TEST_F(EntryTest, RefOfAFolderThatMovedIsRefused)
{
  const entry_ref fileRef = Ref(folder / "dir/file");
  const entry_ref folderRef = Ref(folder / "dir");

  // The entry may go; the ref still names its place.
  std::remove((folder / "dir/file").c_str());
  BEntry gone(&fileRef);
  EXPECT_EQ(gone.InitCheck(), B_OK);
  EXPECT_FALSE(gone.Exists());

  // Another folder at the same path is not the ref's folder.
  std::filesystem::rename(folder / "dir", folder / "moved");
  std::filesystem::create_directory(folder / "dir");
  // The path dir leads to a folder again, but to a newly made one, so the ref must tell folders
  // apart by more than their path.
  BEntry replaced(&fileRef);
  EXPECT_EQ(replaced.InitCheck(), B_ENTRY_NOT_FOUND);
  // The folder's own ref still holds: its folder did not move.
  BEntry stillThere(&folderRef);
  EXPECT_EQ(stillThere.InitCheck(), B_OK);
}

TEST_F(EntryTest, RefThatNamesNothingIsRefused)
{
  entry_ref empty;
  BEntry fromEmpty(&empty);
  EXPECT_EQ(fromEmpty.InitCheck(), B_BAD_VALUE);
  BEntry fromNull(static_cast<const entry_ref*>(nullptr));
  EXPECT_EQ(fromNull.InitCheck(), B_BAD_VALUE);

  // A name is a leaf: one with a slash could leave the ref's folder.
  entry_ref ref = Ref(folder / "dir/file");
  std::strcpy(ref.name, "sub/x");
  // dir/sub exists, so the slash itself is the reason for the refusal and not a missing folder on
  // the way.
  BEntry slashed(&ref);
  EXPECT_EQ(slashed.InitCheck(), B_BAD_VALUE);

  entry_ref unset;
  BEntry entry;
  EXPECT_EQ(entry.GetRef(&unset), B_NO_INIT);
  EXPECT_EQ(get_ref_for_path((folder / "none/x").c_str(), &unset), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(get_ref_for_path((folder / "dir/file").c_str(), nullptr), B_BAD_VALUE);
}
