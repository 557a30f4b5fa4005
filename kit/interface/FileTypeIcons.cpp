#include "FileTypeIcons.h"

#include <cairo.h>
#include <gio/gio.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "ServerPort.h"
#include "View.h"

namespace {

constexpr char bookmarkType[] = "application/x-bookmark";
constexpr char personType[] = "application/x-person";

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFree>;

// The icon theme the desktop has chosen, when its settings say.
std::string DesktopTheme()
{
  // GLib ends the program when g_settings_new names a schema that is not installed, or when a key
  // is read that the schema lacks. Both are therefore looked up first, and whatever is missing
  // gives an empty name.
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  if (schemas == nullptr)
    return {};
  GSettingsSchema* schema =
      g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE);
  if (schema == nullptr)
    return {};
  const bool hasKey = g_settings_schema_has_key(schema, "icon-theme");
  g_settings_schema_unref(schema);
  if (!hasKey)
    return {};
  GSettings* settings = g_settings_new("org.gnome.desktop.interface");
  GText theme(g_settings_get_string(settings, "icon-theme"));
  g_object_unref(settings);
  return theme != nullptr ? theme.get() : "";
}

// Where icon themes live, most personal first.
std::vector<std::string> IconFolders()
{
  std::vector<std::string> folders{std::string(g_get_user_data_dir()) + "/icons",
                                   std::string(g_get_home_dir()) + "/.icons"};
  // GLib owns this list, which ends with a null pointer, so it is walked but not freed.
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir)
    folders.push_back(std::string(*dir) + "/icons");
  return folders;
}

// The icon's pixels a side: its logical side at its scale.
int32 PixelSide(const BBitmap& icon)
{
  return static_cast<int32>(DeviceSide(icon.Bounds().IntegerWidth() + 1, icon.Scale()));
}

// Copies a PNG of exactly the icon's pixel size into it.
bool LoadPng(const std::string& path, BBitmap* icon)
{
  Surface png(cairo_image_surface_create_from_png(path.c_str()));
  const int32 side = PixelSide(*icon);
  if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_width(png.get()) != side ||
      cairo_image_surface_get_height(png.get()) != side)
    return false;
  Surface argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
  cairo_t* cr = cairo_create(argb.get());
  cairo_set_source_surface(cr, png.get(), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(argb.get());
  // Cairo's pixels are premultiplied; a bitmap's alpha is straight.
  const auto* data = cairo_image_surface_get_data(argb.get());
  const int stride = cairo_image_surface_get_stride(argb.get());
  std::vector<uint8> straight(static_cast<size_t>(side) * side * 4);
  for (int32 y = 0; y < side; ++y) {
    for (int32 x = 0; x < side; ++x) {
      uint32 pixel = 0;
      std::memcpy(&pixel, data + y * stride + x * 4, 4);
      const uint32 alpha = pixel >> 24;
      const auto unpremultiply = [&](int shift) {
        const uint32 channel = (pixel >> shift) & 0xff;
        return static_cast<uint8>(alpha == 0 ? 0 : std::min<uint32>(255, channel * 255 / alpha));
      };
      uint8* out = &straight[(static_cast<size_t>(y) * side + x) * 4];
      out[0] = unpremultiply(0);
      out[1] = unpremultiply(8);
      out[2] = unpremultiply(16);
      out[3] = static_cast<uint8>(alpha);
    }
  }
  icon->SetBits(straight.data(), static_cast<int32>(straight.size()), 0, B_RGBA32);
  return true;
}

// The theme's icon of type, under its freedesktop name ("application/x-foo"
// is "application-x-foo"), from the desktop's theme or hicolor. For a
// bitmap made for a scaled screen, the theme's icon for that scale
// ("16x16@2") or the one of its pixel size.
bool LoadThemeIcon(const char* type, BBitmap* icon)
{
  std::string name(type);
  for (char& c : name)
    c = c == '/' ? '-' : c;
  const int32 side = icon->Bounds().IntegerWidth() + 1, pixels = PixelSide(*icon);
  const auto square = [](int32 n) { return std::to_string(n) + "x" + std::to_string(n); };
  std::vector<std::string> sizes{square(pixels)};
  const float scale = icon->Scale();
  if (scale != 1 && scale == std::floor(scale))
    sizes.insert(sizes.begin(), square(side) + "@" + std::to_string(static_cast<int>(scale)));
  std::vector<std::string> themes{"hicolor"};
  if (std::string chosen = DesktopTheme(); !chosen.empty() && chosen != "hicolor")
    themes.insert(themes.begin(), chosen);
  for (const std::string& theme : themes) {
    for (const std::string& size : sizes) {
      for (const std::string& folder : IconFolders()) {
        if (LoadPng(folder + "/" + theme + "/" + size + "/mimetypes/" + name + ".png", icon))
          return true;
      }
    }
  }
  return false;
}

constexpr rgb_color paper = {255, 255, 255, 255};
constexpr rgb_color edge = {80, 80, 80, 255};
constexpr rgb_color lines = {150, 150, 160, 255};
constexpr rgb_color ribbon = {204, 32, 32, 255};
constexpr rgb_color skin = {240, 196, 150, 255};
constexpr rgb_color shirt = {40, 90, 170, 255};

// Shapes are drawn on a grid of 16 units, scaled to the icon's side.
class IconPen {
public:
  IconPen(BView& view, float side) : view(view), unit(side / 16) {}

  void Rect(float left, float top, float right, float bottom, rgb_color color)
  {
    view.SetHighColor(color);
    // Right and bottom are grid lines that the shape stops short of, while a BRect includes its
    // last pixel, hence the 1 taken off. On a 32-pixel icon, a left of 2 and a right of 14 fill
    // pixels 4 to 27.
    view.FillRect(BRect(left * unit, top * unit, right * unit - 1, bottom * unit - 1));
  }
  // The points come by value because they are scaled in place.
  void Polygon(std::vector<BPoint> points, rgb_color color)
  {
    for (BPoint& point : points)
      point = BPoint(point.x * unit, point.y * unit);
    view.SetHighColor(color);
    view.FillPolygon(points.data(), static_cast<int32>(points.size()));
  }
  // The part of a circle from angle from to angle to (radians, 0 to the
  // right, clockwise on the screen).
  void Arc(BPoint centre, float radius, float from, float to, rgb_color color)
  {
    std::vector<BPoint> points;
    constexpr int steps = 24;
    // Both ends are included, giving 25 points for 24 steps. Filling joins the last point to the
    // first, so half a circle is closed along its diameter.
    for (int i = 0; i <= steps; ++i) {
      const float angle = from + (to - from) * static_cast<float>(i) / steps;
      points.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    Polygon(std::move(points), color);
  }

private:
  BView& view;
  float unit;
};

// A page with lines of text and a red ribbon at its top.
void DrawBookmark(IconPen& pen)
{
  pen.Rect(2, 1, 14, 16, edge);
  pen.Rect(3, 2, 13, 15, paper);
  for (float row = 9; row < 15; row += 2)
    pen.Rect(4, row, 12, row + 1, lines);
  // The point at (10, 6) lies above the two lower corners and cuts the notch in the ribbon's end.
  pen.Polygon({{8, 1}, {12, 1}, {12, 8}, {10, 6}, {8, 8}}, ribbon);
}

// A head above a pair of shoulders.
void DrawPerson(IconPen& pen)
{
  constexpr float pi = std::numbers::pi_v<float>;
  // With y growing downwards, pi to 2 pi is the upper half of the circle, so the shoulders rise
  // from the bottom edge to y = 9. The head reaches down to 9.5 and is drawn second, to lie over
  // them.
  pen.Arc({8, 16}, 7, pi, 2 * pi, shirt);
  pen.Arc({8, 5.5f}, 4, 0, 2 * pi, skin);
}

bool DrawOwnIcon(const char* type, BBitmap* icon)
{
  void (*draw)(IconPen&) = nullptr;
  if (std::strcmp(type, bookmarkType) == 0)
    draw = DrawBookmark;
  else if (std::strcmp(type, personType) == 0)
    draw = DrawPerson;
  if (draw == nullptr)
    return false;
  const BRect bounds = icon->Bounds();
  BBitmap canvas(bounds, B_BITMAP_ACCEPTS_VIEWS, B_RGBA32, icon->Scale());
  if (!canvas.IsValid())
    return false;
  auto* view = new BView(bounds, "icon", B_FOLLOW_NONE, 0);
  canvas.Lock();
  canvas.AddChild(view);
  IconPen pen(*view, bounds.Width() + 1);
  draw(pen);
  canvas.Unlock();
  icon->SetBits(canvas.Bits(), canvas.BitsLength(), 0, B_RGBA32);
  return true;
}

} // namespace

status_t GetFileTypeIcon(const char* type, BBitmap* icon)
{
  if (LoadThemeIcon(type, icon) || DrawOwnIcon(type, icon))
    return B_OK;
  return B_ENTRY_NOT_FOUND;
}
