// Attributes over extended attributes, on a real file in the test's
// temporary folder (ext4 here) and where a file system keeps none.

#include <FileAttributes.h>

#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Each test works on a new, empty file of its own and can reach it both by path and by the
// descriptor fd, which TearDown closes before it removes the file.
class Attributes : public testing::Test {
protected:
  void SetUp() override
  {
    // mkstemp writes the name it chose over the six X in place, so it needs the mutable data(),
    // and path names the real file afterwards.
    path = testing::TempDir() + "file-attributes-XXXXXX";
    const int made = mkstemp(path.data());
    ASSERT_GE(made, 0);
    (void)close(made);
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override
  {
    (void)close(fd);
    (void)unlink(path.c_str());
  }

  // The raw value the system stores under name, or "<none>".
  std::string Stored(const char* name) const
  {
    char value[256];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
  }

  std::string path;
  int fd = -1;
};

TEST_F(Attributes, WritesAreUserAttributesOfExactlyTheBytesGiven)
{
  // Six bytes are the five letters and the terminating zero, which is stored because the length
  // says so.
  ASSERT_EQ(fs_write_attr(fd, "META:title", B_STRING_TYPE, 0, "Visit", 6), 6);
  EXPECT_EQ(Stored("user.META:title"), std::string("Visit\0", 6));

  // A shorter write at 0 replaces the whole value.
  ASSERT_EQ(fs_write_attr(fd, "META:title", B_STRING_TYPE, 0, "Go", 2), 2);
  EXPECT_EQ(Stored("user.META:title"), "Go");

  // Further on, the bytes replace those there, zeros filling a gap.
  ASSERT_EQ(fs_write_attr(fd, "META:title", B_STRING_TYPE, 1, "ne", 2), 2);
  // 'G' at 0 stays, 'n' replaces the 'o' at 1 and 'e' extends the value to three bytes.
  EXPECT_EQ(Stored("user.META:title"), "Gne");
  ASSERT_EQ(fs_write_attr(fd, "new", B_RAW_TYPE, 2, "x", 1), 1);
  EXPECT_EQ(Stored("user.new"), std::string("\0\0x", 3));

  ASSERT_EQ(fs_write_attr(fd, "empty", B_STRING_TYPE, 0, "", 0), 0);
  EXPECT_EQ(Stored("user.empty"), "");

  char back[8] = {};
  // From position 1 only two of the three bytes are left, and the result is that count, not the
  // size of the buffer.
  EXPECT_EQ(fs_read_attr(fd, "META:title", B_STRING_TYPE, 1, back, sizeof back), 2);
  EXPECT_EQ(std::string(back, 2), "ne");
  // A position past the end is no error: nothing is read and the result is 0.
  EXPECT_EQ(fs_read_attr(fd, "META:title", B_STRING_TYPE, 9, back, sizeof back), 0);

  ASSERT_EQ(fs_remove_attr(fd, "new"), 0);
  EXPECT_EQ(Stored("user.new"), "<none>");
}

TEST_F(Attributes, RefusedWrites)
{
  struct Case {
    const char* name;
    const char* attribute;
    off_t pos;
    int error;
  };
  // One byte at 65536 would make a value of 65537 bytes, one more than Linux allows.
  const Case cases[] = {
      {"no name", nullptr, 0, EINVAL},
      {"empty name", "", 0, EINVAL},
      {"negative position", "a", -1, EINVAL},
      {"past what Linux keeps", "a", 65536, E2BIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that the error of an earlier case cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(fs_write_attr(fd, c.attribute, B_STRING_TYPE, c.pos, "x", 1), -1);
    EXPECT_EQ(errno, c.error);
  }
  errno = 0;
  EXPECT_EQ(fs_write_attr(-1, "a", B_STRING_TYPE, 0, "x", 1), -1);
  EXPECT_EQ(errno, EBADF);
  char back[4];
  errno = 0;
  // Unlike a position past the end, a missing attribute is an error.
  EXPECT_EQ(fs_read_attr(fd, "missing", B_STRING_TYPE, 0, back, sizeof back), -1);
  EXPECT_EQ(errno, ENODATA);
}

TEST_F(Attributes, TheDirectoryListsTheUserAttributesOnly)
{
  ASSERT_EQ(setxattr(path.c_str(), "user.first", "1", 1, 0), 0);
  ASSERT_EQ(setxattr(path.c_str(), "user.second", "2", 1, 0), 0);
  // By path or by descriptor, the listing must be the same, with the "user." prefix taken off. The
  // names go into a set because their order is not promised.
  for (attr_dir* dir : {fs_open_attr_dir(path.c_str()), fs_fopen_attr_dir(fd)}) {
    ASSERT_NE(dir, nullptr);
    std::set<std::string> names;
    while (const char* name = fs_read_attr_dir(dir))
      names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"first", "second"}));
    // The loop above ran to the end, so a name can come now only if the rewind worked.
    fs_rewind_attr_dir(dir);
    EXPECT_NE(fs_read_attr_dir(dir), nullptr);
    EXPECT_EQ(fs_close_attr_dir(dir), 0);
  }

  // A file without attributes has an empty one.
  ASSERT_EQ(removexattr(path.c_str(), "user.first"), 0);
  ASSERT_EQ(removexattr(path.c_str(), "user.second"), 0);
  attr_dir* empty = fs_open_attr_dir(path.c_str());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(fs_read_attr_dir(empty), nullptr);
  EXPECT_EQ(fs_close_attr_dir(empty), 0);
}

// The failure must show at opening, so that a place without attribute support is not mistaken for
// a file that has no attributes.
TEST(AttributeDirectory, FailsWhereAttributesCannotBeReached)
{
  struct Case {
    const char* path;
    int error;
  };
  // /proc keeps no user attributes.
  const Case cases[] = {
      {"/proc/self/status", ENOTSUP},
      {"/nonexistent/vantler", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    errno = 0;
    EXPECT_EQ(fs_open_attr_dir(c.path), nullptr);
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(fs_open_attr_dir(nullptr), nullptr);
  EXPECT_EQ(fs_close_attr_dir(nullptr), -1);
}

} // namespace
