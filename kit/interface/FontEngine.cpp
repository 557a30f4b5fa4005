#include "FontEngine.h"

#include <cstring>

#include <fontconfig/fontconfig.h>

namespace {

// Fixed options so that the same text gives the same pixels on every
// machine, whatever the desktop's font settings.
struct FontOptions {
  FontOptions() : options(cairo_font_options_create())
  {
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  }
  ~FontOptions() { cairo_font_options_destroy(options); }
  cairo_font_options_t* options;
};

PangoFontDescription* Describe(const BFont& font)
{
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, font.Family());
  pango_font_description_set_weight(d, font.IsBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  if (std::strstr(font.Style(), "Oblique") != nullptr || std::strstr(font.Style(), "Italic") != nullptr)
    pango_font_description_set_style(d, PANGO_STYLE_OBLIQUE);
  pango_font_description_set_absolute_size(d, font.Size() * PANGO_SCALE);
  return d;
}

} // namespace

std::mutex& FontEngine::Mutex()
{
  static std::mutex mutex; // guards the engine and all Pango, fontconfig and HarfBuzz work
  return mutex;
}

FontEngine& FontEngine::Get()
{
  static FontEngine& engine = *new FontEngine;
  return engine;
}

// Loads fontconfig's configuration in the calling thread before the font
// map exists. Pango would otherwise load it in a helper thread of its own
// and hand it over through GLib's locks, out of the sight of the thread
// checker.
PangoFontMap* NewFontMap()
{
  FcInit();
  return pango_cairo_font_map_new();
}

FontEngine::FontEngine()
    : fontMap(NewFontMap()),
      context(pango_font_map_create_context(fontMap.get()))
{
  static const FontOptions fontOptions;
  // 72 dots per inch: a font size is a pixel size.
  pango_cairo_context_set_resolution(context.get(), 72);
  pango_cairo_context_set_font_options(context.get(), fontOptions.options);
  layout.reset(pango_layout_new(context.get()));
  UseFont(current);
}

void FontEngine::UseFont(const BFont& font)
{
  if (description != nullptr && font == current)
    return;
  current = font;
  description.reset(Describe(font));
  pango_layout_set_font_description(layout.get(), description.get());
}

PangoLayout* FontEngine::Layout(const BFont& font, const char* text, int32 length)
{
  UseFont(font);
  pango_layout_set_text(layout.get(), text != nullptr ? text : "", text != nullptr ? length : 0);
  return layout.get();
}

font_height FontEngine::Height(const BFont& font)
{
  for (const auto& [known, height] : heights)
    if (known == font)
      return height;

  UseFont(font);
  PangoFontMetrics* metrics = pango_context_get_metrics(context.get(), description.get(), nullptr);
  font_height height;
  height.ascent = static_cast<float>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  height.descent = static_cast<float>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  const float lineHeight = static_cast<float>(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
  height.leading = lineHeight > height.ascent + height.descent
                       ? lineHeight - height.ascent - height.descent
                       : 0;
  pango_font_metrics_unref(metrics);
  heights.emplace_back(font, height);
  return height;
}

float FontEngine::StringWidth(const BFont& font, const char* text, int32 length)
{
  int width = 0;
  pango_layout_get_size(Layout(font, text, length), &width, nullptr);
  return static_cast<float>(width) / PANGO_SCALE;
}
