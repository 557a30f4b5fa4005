/*
 * Checks how BDirectory lists a folder: which names come and in what order, what ends a listing,
 * and which status a path gives that cannot be listed. The tests lay out files in a TempFolder,
 * open a BDirectory on it and mostly drain it through Listed, which leaves the directory at its
 * end, so a second full listing needs Rewind first. The permission test does its work in a forked
 * child, which sends its findings back through a pipe as text, because an expectation that failed
 * in the child would not count in the parent's result.
 */
#include <Directory.h>
#include <Entry.h>
#include <Path.h>

#include <filesystem>
#include <grp.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

std::string Name(const BEntry& entry)
{
  char name[B_FILE_NAME_LENGTH];
  // EXPECT and not ASSERT, since a fatal assertion can be used only in functions that return void.
  EXPECT_EQ(entry.GetName(name), B_OK);
  return name;
}

// Every name the listing yields from where it stands, and what ended it.
std::vector<std::string> Listed(BDirectory& dir, bool traverse = false,
                                status_t* end = nullptr)
{
  std::vector<std::string> names;
  BEntry entry;
  status_t status;
  // Any status but B_OK stops the loop, so an error looks like the end of the folder unless the
  // caller asks for the status through end.
  while ((status = dir.GetNextEntry(&entry, traverse)) == B_OK)
    names.push_back(Name(entry));
  // The call that fails must also unset the entry, or a caller could go on using the last one
  // listed.
  EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
  if (end != nullptr)
    *end = status;
  return names;
}

// Runs body in a child process without root's power to read any folder, so
// that a folder's permissions hold for it as for a user. Returns the
// problems body reports, or nullopt when privileges cannot be dropped.
std::optional<std::string> RunUnprivileged(std::string (*body)(const std::string&),
                                           const std::string& argument)
{
  int channel[2];
  if (pipe(channel) != 0)
    return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const uid_t nobody = 65534;
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. Setting the real, effective and saved ids together leaves no way back to root. A run
    // that did not start as root skips all this, as permissions already hold for it.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
         setresuid(nobody, nobody, nobody) != 0))
      _exit(77);
    std::string problems = body(argument);
    ssize_t written = write(channel[1], problems.data(), problems.size());
    // _exit skips the exit handlers and the output buffers the child copied from the parent, which
    // would otherwise run or be written twice.
    _exit(written == static_cast<ssize_t>(problems.size()) ? 0 : 1);
  }
  // The parent must close its own copy of the writing end, or the read loop below would never see
  // the end of the pipe.
  close(channel[1]);
  std::string problems;
  char buffer[256];
  ssize_t got;
  // Reading comes before waitpid: a child with more text than the pipe holds would block in write
  // while the parent waited for it.
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0)
    problems.append(buffer, static_cast<size_t>(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    return std::nullopt;
  // The added note keeps the result from being empty, so a crashed child cannot pass for one that
  // found no problems.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return problems + " (child ended badly)";
  return problems;
}

class DirectoryTest : public testing::Test {
protected:
  TempFolder folder;
};

} // namespace

TEST_F(DirectoryTest, ListsInByteOrderWithoutDotEntries)
{
  // Upper case before lower, digits by byte not by value, UTF-8 last.
  for (const char* name : {"b", "B", "a", "_", "10", "9", "\xc3\xa9", "~", "A", ".hidden"})
    folder.File(name);
  // The first bytes rise from 0x2e for the dot through 0x31, 0x39, 0x41 and so on to 0xc3. "10"
  // precedes "9" because 0x31 is below 0x39. Bytes must compare as unsigned: as a signed char 0xc3
  // is negative and would come first.
  const std::vector<std::string> want = {".hidden", "10", "9", "A", "B", "_",
                                         "a", "b", "~", "\xc3\xa9"};

  BDirectory dir(folder.Path().c_str());
  ASSERT_EQ(dir.InitCheck(), B_OK);
  // Counting before the listing also shows that CountEntries does not move the position, as all
  // ten names still follow.
  EXPECT_EQ(dir.CountEntries(), 10);
  status_t end;
  EXPECT_EQ(Listed(dir, false, &end), want);
  EXPECT_EQ(end, B_ENTRY_NOT_FOUND);
  EXPECT_TRUE(Listed(dir).empty()); // stays at the end

  ASSERT_EQ(dir.Rewind(), B_OK);
  EXPECT_EQ(Listed(dir), want);
}

TEST_F(DirectoryTest, RewindReadsTheFolderAgain)
{
  folder.File("one");
  folder.File("two");
  BDirectory dir(folder.Path().c_str());
  BEntry entry;
  ASSERT_EQ(dir.GetNextEntry(&entry), B_OK);
  EXPECT_EQ(Name(entry), "one");

  folder.File("three");
  std::filesystem::remove(folder / "one");
  // The position stood after "one", which is now gone, while "three" is new. Both changes must
  // show after Rewind, in the count as well as in the names.
  ASSERT_EQ(dir.Rewind(), B_OK);
  EXPECT_EQ(dir.CountEntries(), 2);
  EXPECT_EQ(Listed(dir), (std::vector<std::string>{"three", "two"}));
}

TEST_F(DirectoryTest, EntriesOfEveryKind)
{
  const std::string longName(255, 'z');
  folder.Folder("folder");
  folder.File("file");
  folder.File(longName);
  folder.Link("file", "good-link");
  folder.Link("nowhere", "broken-link");

  BDirectory dir(folder.Path().c_str());
  struct Seen {
    std::string name;
    bool directory, file, link;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  BEntry entry;
  while (dir.GetNextEntry(&entry) == B_OK) {
    BPath path;
    ASSERT_EQ(entry.GetPath(&path), B_OK);
    // The path is put together again from the folder and the entry's name, so the two answers of
    // the entry must agree.
    EXPECT_EQ(path.Path(), folder / Name(entry));
    seen.push_back({Name(entry), entry.IsDirectory(), entry.IsFile(), entry.IsSymLink()});
  }
  const std::vector<Seen> want = {
    {"broken-link", false, false, true},
    {"file", false, true, false},
    {"folder", true, false, false},
    {"good-link", false, false, true},
    {longName, false, true, false},
  };
  EXPECT_EQ(seen, want);

  // Traversing follows the good link and skips the one that leads nowhere.
  ASSERT_EQ(dir.Rewind(), B_OK);
  // "file" comes twice: once for itself and once in the place of good-link, whose entry now names
  // its target.
  EXPECT_EQ(Listed(dir, true),
            (std::vector<std::string>{"file", "folder", "file", longName}));
}

TEST_F(DirectoryTest, EmptyFolder)
{
  folder.Folder("empty");
  BDirectory dir((folder / "empty").c_str());
  EXPECT_EQ(dir.InitCheck(), B_OK);
  EXPECT_EQ(dir.CountEntries(), 0);
  // The entry starts out valid, so B_NO_INIT below can only come from the failed call.
  BEntry entry((folder / "empty").c_str());
  EXPECT_EQ(dir.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
}

TEST_F(DirectoryTest, UnusableFolderYieldsNoEntry)
{
  folder.File("file");
  folder.Link("nowhere", "broken-link");
  struct Case {
    const char* name;
    std::string path;
    status_t status;
  };
  const Case cases[] = {
    {"missing", folder / "none", B_ENTRY_NOT_FOUND},
    {"inside a missing folder", folder / "none/deeper", B_ENTRY_NOT_FOUND},
    {"a file", folder / "file", B_NOT_A_DIRECTORY},
    {"a broken link", folder / "broken-link", B_ENTRY_NOT_FOUND},
    {"empty path", "", B_BAD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BDirectory dir(c.path.c_str());
    EXPECT_EQ(dir.InitCheck(), c.status);
    EXPECT_EQ(dir.CountEntries(), 0);
    BEntry entry(folder.Path().c_str());
    // A directory that could not be opened repeats its own error here. For the plain file that is
    // B_NOT_A_DIRECTORY, which a caller can tell from an ordinary end of listing.
    EXPECT_EQ(dir.GetNextEntry(&entry), c.status);
    EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
    EXPECT_EQ(dir.Rewind(), c.status);
  }
  BDirectory unset;
  BEntry entry;
  EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
  EXPECT_EQ(unset.GetNextEntry(&entry), B_NO_INIT);
  BDirectory fromNull(static_cast<const char*>(nullptr));
  EXPECT_EQ(fromNull.InitCheck(), B_BAD_VALUE);
  EXPECT_EQ(fromNull.GetNextEntry(nullptr), B_BAD_VALUE);
}

TEST_F(DirectoryTest, FolderRemovedBeforeRewindYieldsNoEntry)
{
  folder.Folder("going");
  folder.File("going/file");
  BDirectory dir((folder / "going").c_str());
  ASSERT_EQ(dir.CountEntries(), 1);
  std::filesystem::remove_all(folder / "going");
  // A failed Rewind drops the old listing too: the count falls from 1 to 0 and the next entry
  // repeats the error.
  EXPECT_EQ(dir.Rewind(), B_ENTRY_NOT_FOUND);
  EXPECT_EQ(dir.CountEntries(), 0);
  BEntry entry;
  EXPECT_EQ(dir.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
}

TEST_F(DirectoryTest, LinkedFolderListsWhatItLeadsTo)
{
  folder.Folder("real");
  folder.File("real/inside");
  folder.Link("real", "link");
  BDirectory dir((folder / "link").c_str());
  BEntry entry;
  ASSERT_EQ(dir.GetNextEntry(&entry), B_OK);
  BPath path(&entry);
  // The entry's path runs through the real folder, although the directory was opened by way of the
  // link.
  EXPECT_EQ(std::string(path.Path()), folder / "real/inside");
}

TEST_F(DirectoryTest, UnreadableFolderYieldsNoEntry)
{
  folder.Folder("locked");
  folder.File("locked/inside");
  folder.Folder("open");
  folder.File("open/inside");
  // Reachable by anyone, so that only the locked folder's own mode counts.
  chmod(folder.Path().c_str(), 0755);
  chmod((folder / "open").c_str(), 0755);
  chmod((folder / "locked").c_str(), 0);

  auto problems = RunUnprivileged(
    [](const std::string& path) {
      std::string problems;
      // The readable folder is the control: if the child could not even reach the test folder,
      // this would fail as well and the result for the locked one would prove nothing.
      BDirectory open((path + "/open").c_str());
      if (open.CountEntries() != 1)
        problems += "the readable folder is not listed; ";
      BDirectory locked((path + "/locked").c_str());
      if (locked.InitCheck() != B_PERMISSION_DENIED)
        problems += std::string("InitCheck gave ") + strstatus(locked.InitCheck()) + "; ";
      BEntry entry;
      if (locked.CountEntries() != 0 || locked.GetNextEntry(&entry) == B_OK)
        problems += "an entry was listed; ";
      return problems;
    },
    folder.Path());
  if (!problems.has_value())
    GTEST_SKIP() << "cannot give up root's privileges here";
  EXPECT_EQ(*problems, "");
}
