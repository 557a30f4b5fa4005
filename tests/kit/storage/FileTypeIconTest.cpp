// Icons of the types that links are dragged as: the desktop's icon theme's
// when it has one, else the kit's own. The theme lives in a data folder of
// the test's own, set before main, before GLib reads where it is.

#include <Bitmap.h>
#include <MimeType.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class DataFolder {
public:
  DataFolder()
  {
    char name[] = "/tmp/vantler-icons-XXXXXX";
    if (mkdtemp(name) == nullptr)
      std::abort();
    root = name;
    setenv("XDG_DATA_HOME", name, 1);
    setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
  }
  ~DataFolder() { fs::remove_all(root); }
  fs::path root;
};

const DataFolder data;

// The colours of the icon's pixels that are not transparent.
int32 Opaque(const BBitmap& icon, icon_size which)
{
  const auto* bits = static_cast<const uint8*>(icon.Bits());
  int32 count = 0;
  for (int32 y = 0; y < which; ++y)
    for (int32 x = 0; x < which; ++x)
      count += bits[y * icon.BytesPerRow() + x] != B_TRANSPARENT_MAGIC_CMAP8;
  return count;
}

TEST(FileTypeIcon, TheKitDrawsBookmarksAndPeople)
{
  for (const char* type : {"application/x-bookmark", "application/x-person"}) {
    for (icon_size which : {B_MINI_ICON, B_LARGE_ICON}) {
      SCOPED_TRACE(std::string(type) + " " + std::to_string(which));
      BBitmap icon(BRect(0, 0, which - 1, which - 1), B_CMAP8);
      ASSERT_EQ(BMimeType(type).GetIcon(&icon, which), B_OK);
      // Something drawn, and room left around it.
      const int32 opaque = Opaque(icon, which);
      EXPECT_GT(opaque, which * which / 4);
      EXPECT_LT(opaque, which * which);
    }
  }
  BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
  EXPECT_EQ(BMimeType("text/x-vantler-nothing").GetIcon(&icon, B_MINI_ICON), B_ENTRY_NOT_FOUND);
}

// For a screen of twice the scale the kit draws a mini icon on its 32 by 32
// pixels: as much of it covered as of the large icon, and not in 2 by 2
// blocks as an enlarged mini icon would be.
TEST(FileTypeIcon, TheKitsIconsAreDrawnAtTheBitmapsScale)
{
  const auto covered = [](const BBitmap& icon) {
    const auto* bits = static_cast<const uint8*>(icon.Bits());
    int32 count = 0;
    for (int32 at = 3; at < icon.BitsLength(); at += 4)
      count += bits[at] != 0;
    return count;
  };
  for (const char* type : {"application/x-bookmark", "application/x-person"}) {
    SCOPED_TRACE(type);
    BBitmap large(BRect(0, 0, 31, 31), B_RGBA32);
    BBitmap scaled(BRect(0, 0, 15, 15), 0, B_RGBA32, 2);
    ASSERT_EQ(BMimeType(type).GetIcon(&large, B_LARGE_ICON), B_OK);
    ASSERT_EQ(BMimeType(type).GetIcon(&scaled, B_MINI_ICON), B_OK);
    ASSERT_EQ(scaled.BitsLength(), large.BitsLength());
    EXPECT_NEAR(covered(scaled), covered(large), covered(large) / 10);
    const auto* words = static_cast<const uint32*>(scaled.Bits());
    int32 ragged = 0;
    for (int32 y = 0; y < 32; y += 2)
      for (int32 x = 0; x < 32; x += 2) {
        const uint32 p = words[y * 32 + x];
        ragged += p != words[y * 32 + x + 1] || p != words[(y + 1) * 32 + x] ||
                  p != words[(y + 1) * 32 + x + 1];
      }
    EXPECT_GT(ragged, 4);
  }
}

TEST(FileTypeIcon, TheThemesIconComesFirst)
{
  const fs::path folder = data.root / "icons/hicolor/16x16/mimetypes";
  fs::create_directories(folder);
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(png);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(png, (folder / "application-x-person.png").c_str()),
            CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(png);

  BBitmap icon(BRect(0, 0, 15, 15), B_RGBA32);
  ASSERT_EQ(BMimeType("application/x-person").GetIcon(&icon, B_MINI_ICON), B_OK);
  const auto* bits = static_cast<const uint8*>(icon.Bits());
  for (int32 at : {0, 4 * 8 * 16 + 4 * 8, icon.BitsLength() - 4}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(bits[at + 0], 0);   // blue
    EXPECT_EQ(bits[at + 1], 255); // green
    EXPECT_EQ(bits[at + 2], 0);   // red
    EXPECT_EQ(bits[at + 3], 255); // alpha
  }
  // The theme has no 32 pixel one: the kit draws it.
  BBitmap large(BRect(0, 0, 31, 31), B_RGBA32);
  ASSERT_EQ(BMimeType("application/x-person").GetIcon(&large, B_LARGE_ICON), B_OK);
  EXPECT_NE(static_cast<const uint8*>(large.Bits())[(16 * 32 + 16) * 4 + 1], 255);

  // At twice the scale a mini icon is the theme's "16x16@2" one when it has
  // one (blue), else its 32 pixel one (red), else the kit's own.
  BBitmap scaled(BRect(0, 0, 15, 15), 0, B_RGBA32, 2);
  const auto shownGreen = [&] {
    return static_cast<const uint8*>(scaled.Bits())[(16 * 32 + 16) * 4 + 1];
  };
  ASSERT_EQ(BMimeType("application/x-person").GetIcon(&scaled, B_MINI_ICON), B_OK);
  EXPECT_NE(shownGreen(), 255) << "the 16 pixel one is not used";
  struct Case {
    const char* folder;
    double red, blue;
  };
  for (const Case& c : {Case{"32x32", 1, 0}, Case{"16x16@2", 0, 1}}) {
    SCOPED_TRACE(c.folder);
    const fs::path dir = data.root / "icons/hicolor" / c.folder / "mimetypes";
    fs::create_directories(dir);
    cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* paint = cairo_create(big);
    cairo_set_source_rgb(paint, c.red, 0, c.blue);
    cairo_paint(paint);
    cairo_destroy(paint);
    ASSERT_EQ(cairo_surface_write_to_png(big, (dir / "application-x-person.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(big);
    ASSERT_EQ(BMimeType("application/x-person").GetIcon(&scaled, B_MINI_ICON), B_OK);
    const auto* pixel = static_cast<const uint8*>(scaled.Bits()) + (31 * 32 + 31) * 4;
    EXPECT_EQ(pixel[0], c.blue * 255);
    EXPECT_EQ(pixel[2], c.red * 255);
  }
  fs::remove_all(data.root / "icons");
}

} // namespace
