// The file a drop target names: which answers are taken, and what is made
// or left alone on the disk, in a fresh folder of the test's own.

#include "SaveTarget.h"

#include <Errors.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs MakeSaveTarget against real files and checks both its answer and what it leaves on disk.
// Each test gets a new temporary folder, builds file URIs from its encoded path, and compares the
// returned status, directory and leaf name with the file system. The accepting tests expect an
// empty file to be made or an existing one kept, while the refusing test expects the folder to be
// as it was before. The last test races the call against a thread that keeps swapping a folder for
// a link.
class SaveTarget : public testing::Test {
protected:
  void SetUp() override
  {
    // The space in the pattern makes each URI built from this folder need decoding. mkdtemp writes
    // the chosen name over the X's, so it needs a writable string.
    std::string pattern = testing::TempDir() + "save target XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Resolved here because the tests compare it as text with the directory returned, which has
    // its links resolved. A temporary directory reached through a link would otherwise fail to
    // match.
    folder = fs::canonical(pattern).string();
  }
  void TearDown() override { fs::remove_all(folder); }

  // The folder as a URI path: its one space encoded.
  std::string Encoded() const
  {
    std::string encoded;
    for (char c : folder)
      encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    return encoded;
  }
  status_t Make(const std::string& uri)
  {
    return MakeSaveTarget(uri, &directory, &name);
  }
  // Everything in the folder, by name.
  int32 Entries() const
  {
    // Counts direct children only, links included; a file made inside a subfolder doesn't change
    // the number.
    return static_cast<int32>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  std::string folder;
  BString directory;
  BString name;
};

TEST_F(SaveTarget, TakesALocalFileUriAndMakesTheEmptyFile)
{
  // Zero-filled, with the last byte withheld from gethostname, so the name is terminated even if
  // it was cut short.
  char host[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  struct Case {
    std::string uri;
    const char* leaf;
  };
  const Case cases[] = {
      {"file://" + Encoded() + "/Visit%20my%20webpage", "Visit my webpage"},
      {"file://localhost" + Encoded() + "/caf%C3%A9", "café"},
      {"file://" + std::string(host) + Encoded() + "/own host", "own host"},
      // As one file manager sends it, with a NUL after it.
      {"file://" + Encoded() + "/trailing" + std::string(1, '\0'), "trailing"},
      {"file://" + Encoded() + "/line end\r\n", "line end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    ASSERT_EQ(Make(c.uri), B_OK);
    EXPECT_EQ(directory.String(), folder);
    EXPECT_STREQ(name.String(), c.leaf);
    const fs::path made = fs::path(folder) / c.leaf;
    // symlink_status doesn't follow links, so a link to a regular file would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
    EXPECT_EQ(fs::file_size(made), 0u);
  }
}

TEST_F(SaveTarget, AFileThereAlreadyIsTakenAsItIs)
{
  // The temporary stream closes at the end of this statement, so the text is on disk before Make
  // runs.
  std::ofstream(folder + "/there") << "kept";
  ASSERT_EQ(Make("file://" + Encoded() + "/there"), B_OK);
  std::ifstream in(folder + "/there");
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "kept");
}

// The reply names the folder the file was made in, whatever links and
// "." parts the URI went through.
TEST_F(SaveTarget, TheFolderIsNamedAsItResolves)
{
  fs::create_directory(folder + "/sub");
  fs::create_directory_symlink(folder + "/sub", folder + "/via");
  // All three spellings lead to the same sub/made: the first pass creates it, and the later two
  // take the file already there.
  for (const std::string& path : {Encoded() + "/via", Encoded() + "/./sub/.", Encoded() + "//sub"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(Make("file://" + path + "/made"), B_OK);
    EXPECT_EQ(directory.String(), folder + "/sub");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + "/sub/made")));
  }
  EXPECT_TRUE(fs::is_symlink(folder + "/via"));
}

TEST_F(SaveTarget, RefusedAnswersTouchNothing)
{
  fs::create_directory(folder + "/sub");
  // The link dangles on purpose: opening it with creation allowed would make "elsewhere", which is
  // checked for at the end.
  fs::create_symlink(folder + "/elsewhere", folder + "/link");
  fs::create_symlink(folder + "/sub", folder + "/folder link");
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  // A second name of a file elsewhere, whose data and attributes it shares.
  fs::create_directory(folder + "/elsewhere folder");
  std::ofstream(folder + "/elsewhere folder/own") << "kept";
  fs::create_hard_link(folder + "/elsewhere folder/own", folder + "/hard link");
  // Taken after the setup above, so that only what the calls add or remove can change it.
  const int32 before = Entries();
  struct Case {
    const char* why;
    std::string uri;
    status_t status;
  };
  const std::string base = "file://" + Encoded();
  const Case cases[] = {
      {"not a file URI", "http://example.org/x", B_BAD_VALUE},
      {"a file URI of another host", "file://elsewhere.example.org" + Encoded() + "/x", B_BAD_VALUE},
      {"no path", "file://", B_BAD_VALUE},
      {"a relative path", "file:x", B_BAD_VALUE},
      {"no name", base + "/", B_BAD_VALUE},
      {"the folder itself", base + "/.", B_BAD_VALUE},
      {"the folder above", base + "/..", B_BAD_VALUE},
      {"an encoded slash", base + "/sub%2F..%2F..%2Fescaped", B_BAD_VALUE},
      {"an encoded NUL", base + "/a%00b", B_BAD_VALUE},
      {"a broken escape", base + "/a%2", B_BAD_VALUE},
      {"a NUL inside", base + "/a" + std::string(1, '\0') + "b", B_BAD_VALUE},
      {"a symbolic link", base + "/link", B_NOT_ALLOWED},
      {"a link to a folder", base + "/folder%20link", B_NOT_ALLOWED},
      {"a folder", base + "/sub", B_NOT_ALLOWED},
      {"a FIFO", base + "/fifo", B_NOT_ALLOWED},
      {"a missing folder", base + "/missing/x", B_ENTRY_NOT_FOUND},
      {"a folder that climbs up", base + "/sub/../../escaped", B_BAD_VALUE},
      {"a folder that climbs up, encoded", base + "/sub/%2E%2E/%2e%2e/escaped", B_BAD_VALUE},
      {"a folder ending above", base + "/sub/../escaped", B_BAD_VALUE},
      {"a hard link", base + "/hard%20link", B_NOT_ALLOWED},
      {"a hard link's other name", base + "/elsewhere%20folder/own", B_NOT_ALLOWED},
      {"a file for a folder", base + "/hard%20link/x", B_NOT_ALLOWED},
      {"an empty URI", "", B_BAD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Make(c.uri), c.status);
  }
  EXPECT_EQ(Entries(), before);
  EXPECT_TRUE(fs::is_empty(folder + "/sub"));
  EXPECT_FALSE(fs::exists(folder + "/elsewhere"));
  // Where sub/../../escaped would land if the climb were followed, plain or encoded;
  // sub/../escaped would land in the folder itself, checked next.
  EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists(folder + "/escaped"));
  // Replacing the file rather than refusing it would break the link and drop the count to 1.
  EXPECT_EQ(fs::hard_link_count(folder + "/hard link"), 2u);
}

// A folder on the way swapped for a link between resolving the path and
// opening it: the file is made where the answer says, or not at all.
TEST_F(SaveTarget, AFolderSwappedForALinkOnTheWayIsNotFollowed)
{
  fs::create_directories(folder + "/mid/sub");
  fs::create_directories(folder + "/outside/sub");
  fs::create_directory_symlink(folder + "/outside", folder + "/swap");
  std::atomic<bool> stop = false;
  std::atomic<int> swaps = 0;
  std::thread swapper([&] {
    while (!stop) {
      // The exchange is atomic, so "mid" exists at every moment, either as the real folder or as
      // the link to "outside". Both lead to a "sub", so a path resolved as mid/sub could still
      // open in outside/sub after a swap.
      if (renameat2(AT_FDCWD, (folder + "/mid").c_str(), AT_FDCWD, (folder + "/swap").c_str(),
                    RENAME_EXCHANGE) == 0)
        ++swaps;
    }
  });
  struct Answer {
    std::string directory;
    std::string name;
  };
  std::vector<Answer> answers;
  for (int i = 0; i < 3000; ++i) {
    // A refusal is allowed during the race and is skipped; the number gives each file a name of
    // its own, so that one answer can't vouch for another.
    if (Make("file://" + Encoded() + "/mid/sub/f" + std::to_string(i)) == B_OK)
      answers.push_back({directory.String(), name.String()});
  }
  stop = true;
  swapper.join();
  // An odd count leaves "mid" as the link; after 5 swaps, one more puts the real folder back. The
  // answers are then checked against the layout they were resolved in.
  if (swaps % 2 != 0) {
    ASSERT_EQ(renameat2(AT_FDCWD, (folder + "/mid").c_str(), AT_FDCWD, (folder + "/swap").c_str(),
                        RENAME_EXCHANGE),
              0);
  }
  // With no answers the loop below would check nothing and still pass.
  ASSERT_FALSE(answers.empty());
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.directory + "/" + answer.name);
    EXPECT_TRUE(fs::is_regular_file(answer.directory + "/" + answer.name));
  }
}

} // namespace
