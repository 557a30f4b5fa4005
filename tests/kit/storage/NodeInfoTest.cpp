// The type set on a node, as the desktop's tools read it.

#include <File.h>
#include <NodeInfo.h>

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <string>

#include "TempFolder.h"

namespace {

TEST(NodeInfo, SetTypeWritesTheMimeTypeAttributeWithoutANul)
{
  TempFolder folder;
  folder.File("bookmark");
  BFile file((folder / "bookmark").c_str(), B_WRITE_ONLY);
  BNodeInfo info(&file);
  ASSERT_EQ(info.SetType("application/x-bookmark"), B_OK);
  char stored[64] = {};
  const ssize_t size =
      getxattr((folder / "bookmark").c_str(), "user.mime_type", stored, sizeof stored);
  // The length getxattr returns is part of the check: 22 bytes here, where a stored NUL would make
  // it 23 and the strings unequal. Comparing stored as a C string would hide that NUL.
  EXPECT_EQ(std::string(stored, static_cast<size_t>(size)), "application/x-bookmark");
  char type[B_MIME_TYPE_LENGTH];
  ASSERT_EQ(info.GetType(type), B_OK);
  EXPECT_STREQ(type, "application/x-bookmark");

  EXPECT_EQ(info.SetType("no type"), B_BAD_VALUE);
  EXPECT_EQ(info.SetType(nullptr), B_BAD_VALUE);
  // The type is valid here, so the error can only come from the info having no node.
  EXPECT_EQ(BNodeInfo().SetType("text/plain"), B_NO_INIT);
}

TEST(NodeInfo, SetTypeFailsWhereTheFileSystemKeepsNoAttributes)
{
  BFile file("/proc/self/status", B_READ_ONLY);
  // The file must open, so that the failure below comes from setting the type.
  ASSERT_EQ(file.InitCheck(), B_OK);
  EXPECT_EQ(BNodeInfo(&file).SetType("text/plain"), B_UNSUPPORTED);
}

} // namespace
