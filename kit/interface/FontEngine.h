#pragma once

// The calling thread's text engine: a font map, a context and a layout per
// thread, made and freed with the thread. Pango objects must not be shared
// between threads, and none here is; yet all threads' font maps share
// fontconfig's, Cairo's and HarfBuzz's font caches, whose hand-over between
// threads goes through atomics and GLib locks that the thread checker cannot
// see. Text work is small, so every thread's Pango work takes one lock,
// which makes that hand-over plain.

#include <memory>
#include <mutex>
#include <vector>

#include <pango/pangocairo.h>

#include "Font.h"

class FontEngine {
public:
  // Held for every call on an engine and every use of its layouts.
  static std::mutex& Mutex();
  // The calling thread's engine; the caller holds Mutex().
  static FontEngine& ForThisThread();

  FontEngine(const FontEngine&) = delete;
  FontEngine& operator=(const FontEngine&) = delete;
  ~FontEngine();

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

  // Our own rather than Pango's per-thread default map, which is never freed
  // on the main thread and keeps its fontconfig patterns to the end.
  std::unique_ptr<PangoFontMap, GObjectDeleter> fontMap;
  std::unique_ptr<PangoContext, GObjectDeleter> context;
  std::unique_ptr<PangoLayout, GObjectDeleter> layout;
  std::unique_ptr<PangoFontDescription, DescriptionDeleter> description;
  BFont current;
  // Font metrics are slow to compute and asked for often; a thread sees few fonts.
  std::vector<std::pair<BFont, font_height>> heights;
};
