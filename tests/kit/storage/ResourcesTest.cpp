// The resources the build puts into the program and its add-on, read back
// through the storage kit, and what the reader does with damaged files.

#include <AppFileInfo.h>
#include <Bitmap.h>
#include <Entry.h>
#include <File.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Resources.h>

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "ResourceFormat.h"
#include "TempFolder.h"

namespace {

constexpr char kElfType[] = "application/x-executable";

// A file that cannot be opened reads as empty, so callers have to check the size before relying on
// the content.
std::vector<char> Contents(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::vector<char>& bytes)
{
  // Opening truncates, so a new content fully replaces the one before. The temporary stream closes
  // at the end of the statement, which puts the bytes in the file before anyone opens it again.
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The icon of the given size from info, as B_CMAP8 indices.
std::vector<uint8> Icon(const BNodeInfo& info, icon_size which)
{
  // The edges of a BRect are inclusive: 0 to 31 makes 32 pixels.
  BBitmap icon(BRect(0, 0, which - 1, which - 1), B_CMAP8);
  EXPECT_EQ(info.GetIcon(&icon, which), B_OK) << which;
  const uint8* bits = static_cast<const uint8*>(icon.Bits());
  // The rows are copied as one block, which relies on rows of 16 or 32 bytes having no padding
  // after them.
  return {bits, bits + which * which};
}

TEST(ProgramResources, TypeEmptyVersionAndBothIcons)
{
  BFile file(VANTLER_PROGRAM, B_READ_ONLY);
  ASSERT_EQ(file.InitCheck(), B_OK);
  BAppFileInfo info(&file);
  char type[B_MIME_TYPE_LENGTH];
  ASSERT_EQ(info.GetType(type), B_OK);
  EXPECT_STREQ(type, kElfType);

  version_info version;
  std::memset(&version, 0x55, sizeof version);
  ASSERT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_OK);
  EXPECT_EQ(version.major | version.middle | version.minor | version.variety | version.internal,
            0u);
  EXPECT_STREQ(version.short_info, "");
  EXPECT_STREQ(version.long_info, "");

  // The artwork: a rounded grey frame around a red chart, so the corners
  // are transparent and red shows in the middle of the lower half.
  const uint8 red = index_for_color(make_color(255, 0, 0));
  for (icon_size which : {B_LARGE_ICON, B_MINI_ICON}) {
    SCOPED_TRACE(which);
    const std::vector<uint8> pixels = Icon(info, which);
    EXPECT_EQ(pixels.front(), B_TRANSPARENT_MAGIC_CMAP8);
    EXPECT_EQ(pixels.back(), B_TRANSPARENT_MAGIC_CMAP8);
    EXPECT_EQ(pixels[(which * 3 / 4) * which + which / 2], red);
    // A bitmap of the other size, or in no colour space an icon converts
    // to, is refused.
    const int other = which == B_LARGE_ICON ? 16 : 32;
    BBitmap wrong(BRect(0, 0, other - 1, other - 1), B_CMAP8);
    EXPECT_EQ(info.GetIcon(&wrong, which), B_BAD_VALUE);
  }
  // In 32-bit colour the same icon comes converted.
  BBitmap rgba(BRect(0, 0, 31, 31), B_RGBA32);
  ASSERT_EQ(info.GetIcon(&rgba, B_LARGE_ICON), B_OK);
  EXPECT_EQ(static_cast<const uint8*>(rgba.Bits())[3], 0) << "the corner is transparent";
  // For a screen of one and a half the scale, each of the bitmap's 24 by
  // 24 pixels is the icon's pixel under its centre.
  const std::vector<uint8> mini = Icon(info, B_MINI_ICON);
  BBitmap scaled(BRect(0, 0, 15, 15), 0, B_CMAP8, 1.5f);
  ASSERT_EQ(info.GetIcon(&scaled, B_MINI_ICON), B_OK);
  ASSERT_EQ(scaled.BytesPerRow(), 24);
  const auto* scaledBits = static_cast<const uint8*>(scaled.Bits());
  for (int32 y = 0; y < 24; ++y)
    for (int32 x = 0; x < 24; ++x)
      ASSERT_EQ(scaledBits[y * 24 + x], mini[static_cast<size_t>((y + 0.5f) / 1.5f) * 16 +
                                               static_cast<size_t>((x + 0.5f) / 1.5f)])
        << x << "," << y;

  // A plain node of the program gives the same type, from the resources.
  BNode node(VANTLER_PROGRAM);
  BNodeInfo nodeInfo(&node);
  ASSERT_EQ(nodeInfo.GetType(type), B_OK);
  EXPECT_STREQ(type, kElfType);
}

TEST(ProgramResources, AddOnCarriesOnlyItsType)
{
  BFile file(TACHLET_ADDON, B_READ_ONLY);
  BResources resources(&file);
  ASSERT_EQ(resources.InitCheck(), B_OK);
  ASSERT_EQ(resources.CountResources(), 1);
  type_code type;
  const char* name;
  size_t length;
  ASSERT_TRUE(resources.GetResourceInfo(0, &type, nullptr, &name, &length));
  EXPECT_EQ(type, B_MIME_STRING_TYPE);
  const void* text = resources.LoadResource(B_MIME_STRING_TYPE, name, &length);
  ASSERT_NE(text, nullptr);
  // The resource's length counts the closing NUL, unlike the attribute that holds a type on a
  // node.
  EXPECT_EQ(std::string(static_cast<const char*>(text), length), std::string(kElfType) + '\0');

  BAppFileInfo info(&file);
  version_info version;
  // No version at all is an error here, whereas the program's version, present with empty fields,
  // is read with B_OK.
  EXPECT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_ENTRY_NOT_FOUND);
  BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
  EXPECT_EQ(info.GetIcon(&icon, B_LARGE_ICON), B_ENTRY_NOT_FOUND);
}

TEST(MimeTypeIcon, AnApplicationsSignatureGivesTheIconsOfItsFile)
{
  // As the running application records its own program file.
  entry_ref program;
  ASSERT_EQ(get_ref_for_path(VANTLER_PROGRAM, &program), B_OK);
  // The hint is set through one BMimeType and used through others below, so it must be kept
  // outside the object.
  ASSERT_EQ(BMimeType("application/x.vnd.test.Icons").SetAppHint(&program), B_OK);

  BFile file(VANTLER_PROGRAM, B_READ_ONLY);
  BAppFileInfo info(&file);
  for (icon_size which : {B_LARGE_ICON, B_MINI_ICON}) {
    BBitmap icon(BRect(0, 0, which - 1, which - 1), B_CMAP8);
    // Types compare without regard to case.
    ASSERT_EQ(BMimeType("Application/X.Vnd.Test.ICONS").GetIcon(&icon, which), B_OK);
    const uint8* bits = static_cast<const uint8*>(icon.Bits());
    // The icon found by type must match, pixel for pixel, the one read directly from the program
    // file.
    EXPECT_EQ(std::vector<uint8>(bits, bits + which * which), Icon(info, which));
  }
  BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
  // A well-formed type that nobody recorded is not found, while a malformed one is a bad value.
  EXPECT_EQ(BMimeType("application/x.vnd.test.unknown").GetIcon(&icon, B_LARGE_ICON),
            B_ENTRY_NOT_FOUND);
  EXPECT_EQ(BMimeType("not a type").GetIcon(&icon, B_LARGE_ICON), B_BAD_VALUE);
}

TEST(MimeTypeIcon, ValidTypes)
{
  // A valid type has exactly one slash with text on both sides and no space or quote; null is
  // answered with false.
  const struct {
    const char* type;
    bool valid;
  } cases[] = {
    {"text/plain", true},           {"application/x.vnd.tolvane.vantler", true},
    {"text", false},                {"/plain", false},
    {"text/", false},               {"text/pl/ain", false},
    {"text/pl ain", false},         {"text/pl\"ain", false},
    {"", false},                    {nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BMimeType::IsValid(c.type), c.valid) << (c.type ? c.type : "(null)");
  // With "a/" in front this makes 256 characters, one too many; the next line's 255 are the most
  // that is accepted.
  EXPECT_FALSE(BMimeType::IsValid(("a/" + std::string(254, 'b')).c_str()));
  EXPECT_TRUE(BMimeType::IsValid(("a/" + std::string(253, 'b')).c_str()));
}

TEST(NodeInfoType, TheTypeSetOnTheNodeComesFirst)
{
  TempFolder folder;
  folder.File("page", "<html></html>");
  const std::string path = folder / "page";
  // The 9 bytes are "text/html" without a NUL. A file system that refuses user attributes skips
  // the test, as nothing could then be read back.
  if (setxattr(path.c_str(), "user.mime_type", "text/html", 9, 0) != 0)
    GTEST_SKIP() << "the test folder's file system keeps no user attributes";
  BNode node(path.c_str());
  BNodeInfo info(&node);
  char type[B_MIME_TYPE_LENGTH];
  ASSERT_EQ(info.GetType(type), B_OK);
  EXPECT_STREQ(type, "text/html");

  folder.File("plain", "text");
  BNode plain((folder / "plain").c_str());
  BNodeInfo plainInfo(&plain);
  // With neither an attribute nor resources there is no type: none is guessed from the file's
  // content.
  EXPECT_EQ(plainInfo.GetType(type), B_ENTRY_NOT_FOUND);
}

// Files that are no ELF file, or whose headers lie, count as holding no
// resources and say so; none is read outside itself.
TEST(DamagedFiles, AreRefusedWithoutReadingOutsideThem)
{
  TempFolder folder;
  const std::vector<char> addon = Contents(TACHLET_ADDON);
  // The changes below write through an Elf64_Ehdr laid over these bytes, so there must be at least
  // a whole header.
  ASSERT_GT(addon.size(), sizeof(Elf64_Ehdr));
  // Works on a fresh copy of the add-on for each case, so that a case has a single wrong field and
  // the rest of the file stays as built.
  auto header = [&](auto change) {
    std::vector<char> bytes = addon;
    auto* elf = reinterpret_cast<Elf64_Ehdr*>(bytes.data());
    change(elf);
    return bytes;
  };
  // B_BAD_TYPE means the bytes are not taken for an ELF file the reader handles, B_BAD_VALUE that
  // the header points to something it cannot have. The section table offset is 2^64 - 9, so adding
  // 64 to it would wrap round to 55, and a plain check of offset plus size against the file length
  // would let it through. The header alone is intact, but the sections it promises are missing.
  const struct {
    const char* name;
    std::vector<char> bytes;
    status_t status;
  } cases[] = {
    {"text", {'t', 'e', 'x', 't'}, B_BAD_TYPE},
    {"empty", {}, B_BAD_TYPE},
    {"header only", std::vector<char>(addon.begin(), addon.begin() + 64), B_BAD_VALUE},
    {"section table past the end", header([](Elf64_Ehdr* e) { e->e_shoff = ~0ull - 8; }),
     B_BAD_VALUE},
    {"odd section header size", header([](Elf64_Ehdr* e) { e->e_shentsize = 12; }), B_BAD_VALUE},
    {"name table out of range", header([](Elf64_Ehdr* e) { e->e_shstrndx = 0xfff0; }),
     B_BAD_VALUE},
    {"other byte order", header([](Elf64_Ehdr* e) { e->e_ident[EI_DATA] = ELFDATA2MSB; }),
     B_BAD_TYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(folder / "file", c.bytes);
    BFile file((folder / "file").c_str(), B_READ_ONLY);
    BResources resources(&file);
    EXPECT_EQ(resources.InitCheck(), c.status);
    EXPECT_EQ(resources.CountResources(), 0);
  }

  // A file opened only for writing cannot be read.
  BFile writeOnly((folder / "file").c_str(), B_WRITE_ONLY);
  // The file still holds the last damaged case, yet the status is not B_BAD_TYPE: being unable to
  // read it is reported ahead of what it contains.
  EXPECT_EQ(BResources(&writeOnly).InitCheck(), B_PERMISSION_DENIED);
}

TEST(ResourceSection, DecodesWhatItEncodesAndRefusesEntriesOutsideIt)
{
  // The second item covers the edges: a negative id, an empty name and no data must survive the
  // round trip.
  const std::vector<ResourceItem> items{{'TEST', 7, "seven", {1, 2, 3}}, {'NONE', -1, "", {}}};
  const std::vector<uint8> section = EncodeResources(items);
  std::vector<ResourceItem> decoded;
  ASSERT_EQ(DecodeResources(section.data(), section.size(), &decoded), B_OK);
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0].name, "seven");
  EXPECT_EQ(decoded[0].data, (std::vector<uint8>{1, 2, 3}));
  EXPECT_EQ(decoded[1].id, -1);

  // The first entry's fields sit at 12 + 4 * field.
  auto with = [&](size_t at, uint32 value) {
    // Overwrites one 32-bit word in a copy of the good section, so each case differs from a valid
    // one in that word alone.
    std::vector<uint8> bytes = section;
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  // The section starts with three words, magic, format and entry count, and the entries follow at
  // 12. In an entry, words 2 and 3 are the offset and length of the name, words 4 and 5 those of
  // the data. The huge values matter because offset plus length can wrap in 32 bits: any offset
  // plus 0xffffffff comes out one below that offset and would look in range. The name with a NUL
  // lies inside the section, so its content has to be checked as well.
  const struct {
    const char* name;
    std::vector<uint8> bytes;
  } cases[] = {
    {"short", std::vector<uint8>(section.begin(), section.begin() + 8)},
    {"magic", with(0, 0)},
    {"format", with(4, 2)},
    {"more entries than room", with(8, 1000)},
    {"name past the end", with(12 + 8, uint32(section.size()))},
    {"name too long", with(12 + 12, 0xffffffffu)},
    {"data past the end", with(12 + 16, 0xfffffff0u)},
    {"data too long", with(12 + 20, uint32(section.size()))},
    {"name with a NUL", with(12 + 8, 5)}, // the format word's zero bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled again before each case, so that an empty result shows the failed decode cleared it.
    decoded = items;
    EXPECT_EQ(DecodeResources(c.bytes.data(), c.bytes.size(), &decoded), B_BAD_VALUE);
    EXPECT_TRUE(decoded.empty());
  }
}

} // namespace
