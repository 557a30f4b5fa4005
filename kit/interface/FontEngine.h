#pragma once

// The process's text engine: one Pango font map, context and layout, used
// by every thread under one lock. Pango objects are not thread-safe, and
// even separate font maps per thread share fontconfig's, Cairo's and
// HarfBuzz's caches through atomics and GLib locks that the thread checker
// cannot see; text work is small, so one lock over all of it is cheap and
// plain. The engine is never freed: Pango's own font-sorting threads may
// still hold on to the font map as the process ends.

#include <memory>
#include <mutex>
#include <vector>

#include <pango/pangocairo.h>

#include "Font.h"

class FontEngine {
public:
  // Held for every call on the engine and every use of its layouts.
  static std::mutex& Mutex();
  // The caller holds Mutex().
  static FontEngine& Get();

  FontEngine(const FontEngine&) = delete;
  FontEngine& operator=(const FontEngine&) = delete;

  // Lays out length bytes of text (all of it for a negative length) in font.
  // The layout stays valid until the next call on this thread.
  PangoLayout* Layout(const BFont& font, const char* text, int32 length);
  font_height Height(const BFont& font);
  float StringWidth(const BFont& font, const char* text, int32 length);

private:
  FontEngine();
  void UseFont(const BFont& font);

  struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
  };
  struct DescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
  };

  std::unique_ptr<PangoFontMap, GObjectDeleter> fontMap;
  std::unique_ptr<PangoContext, GObjectDeleter> context;
  std::unique_ptr<PangoLayout, GObjectDeleter> layout;
  std::unique_ptr<PangoFontDescription, DescriptionDeleter> description;
  BFont current;
  // Font metrics are slow to compute and asked for often; a program uses few fonts.
  std::vector<std::pair<BFont, font_height>> heights;
};
