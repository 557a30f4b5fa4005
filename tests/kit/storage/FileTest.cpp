/*
 * Checks which open modes BFile accepts for a present, a missing and a folder path, and how ReadAt
 * and GetSize see a small file of known length.
 */
#include <File.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

TEST(File, OpensAsAskedAndOnlyFiles)
{
  TempFolder folder;
  folder.File("text", "twelve bytes");
  folder.Folder("folder");
  const struct {
    const char* name;
    uint32 mode;
    status_t status;
  } cases[] = {
    {"text", B_READ_ONLY, B_OK},
    {"text", B_WRITE_ONLY, B_OK},
    {"text", B_READ_WRITE, B_OK},
    // Writing opens an existing file only, unless asked to make one.
    {"missing", B_WRITE_ONLY, B_ENTRY_NOT_FOUND},
    {"made", B_WRITE_ONLY | B_CREATE_FILE, B_OK},
    {"text", B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS},
    {"folder", B_READ_ONLY, B_IS_A_DIRECTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BFile file((folder / c.name).c_str(), c.mode);
    EXPECT_EQ(file.InitCheck(), c.status);
    // A failed open must leave no descriptor and be neither readable nor writable.
    EXPECT_EQ(file.Descriptor() >= 0, c.status == B_OK);
    // The low two bits of the mode hold the kind of access; the mask drops flags such as
    // B_CREATE_FILE before the comparison.
    EXPECT_EQ(file.IsReadable(), c.status == B_OK && (c.mode & 3) != B_WRITE_ONLY);
    EXPECT_EQ(file.IsWritable(), c.status == B_OK && (c.mode & 3) != B_READ_ONLY);
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "made"));
}

TEST(File, ReadsAtAPositionUpToTheEnd)
{
  TempFolder folder;
  folder.File("text", "twelve bytes");
  BFile file((folder / "text").c_str(), B_READ_ONLY);
  off_t size = 0;
  ASSERT_EQ(file.GetSize(&size), B_OK);
  EXPECT_EQ(size, 12);
  char buffer[16] = {};
  // From position 7 of 12 bytes just 5 are left, though 16 are asked for. The zeroed buffer ends
  // the text for the string comparison.
  EXPECT_EQ(file.ReadAt(7, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "bytes");
  EXPECT_EQ(BFile().ReadAt(0, buffer, 1), B_NO_INIT);
}

} // namespace
