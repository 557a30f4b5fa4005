/*
 * Breaks styled text into lines with Pango and answers caret questions about the result. Build
 * must run first: it stores each line with its vertical extent, its runs of one style and a caret
 * position for every character boundary. LineOf, OffsetAt and CaretX then read only those stored
 * lines, without Pango or the engine's lock. Offsets are bytes into the UTF-8 text, positions are
 * pixels from the layout's top left.
 */
#include "TextLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <pango/pangocairo.h>

#include "FontEngine.h"

namespace {

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
struct AttrListDeleter {
  void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
struct IterDeleter {
  void operator()(PangoLayoutIter* iter) const { pango_layout_iter_free(iter); }
};

float Pixels(int units)
{
  // Pango counts 1024 units to the pixel, so 1536 gives 1.5.
  return static_cast<float>(units) / PANGO_SCALE;
}

// The style holding offset.
int32 StyleAt(const std::vector<text_run>& styles, int32 offset)
{
  // Needs styles sorted by offset. With styles at 0, 5 and 9, offset 5 finds the one at 9, and the
  // one before it, index 1, holds the offset.
  auto after = std::upper_bound(styles.begin(), styles.end(), offset,
                                [](int32 at, const text_run& s) { return at < s.offset; });
  return after == styles.begin() ? 0 : static_cast<int32>(after - styles.begin() - 1);
}

} // namespace

void TextLayout::Build(const BString& text, const std::vector<text_run>& styles, float width)
{
  // Without styles there is no font to lay out with; lines stays empty and the queries answer 0
  // for it.
  lines.clear();
  if (styles.empty())
    return;
  const auto length = static_cast<guint>(text.Length());

  // Held until Build returns, because the engine's layouts and the context borrowed from them are
  // shared.
  std::scoped_lock lock(FontEngine::Mutex());
  FontEngine& engine = FontEngine::Get();
  // The engine's own layout carries its context (72 dots per inch, fixed
  // font options) and the description of a font; ours borrows both.
  PangoLayout* shared = engine.Layout(styles.front().font, "", 0);
  std::unique_ptr<PangoLayout, LayoutDeleter> layout(pango_layout_new(pango_layout_get_context(shared)));
  pango_layout_set_font_description(layout.get(), pango_layout_get_font_description(shared));

  std::unique_ptr<PangoAttrList, AttrListDeleter> attributes(pango_attr_list_new());
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const auto start = static_cast<guint>(styles[i].offset);
    const guint end = i + 1 < styles.size() ? static_cast<guint>(styles[i + 1].offset) : length;
    // A style that covers no text, such as one starting at the text's end, gets no attributes.
    if (start >= end)
      continue;
    PangoLayout* described = engine.Layout(styles[i].font, "", 0);
    PangoAttribute* font = pango_attr_font_desc_new(pango_layout_get_font_description(described));
    font->start_index = start;
    font->end_index = end;
    // The list takes over the attribute, so it is not freed here.
    pango_attr_list_insert(attributes.get(), font);
    // Colour splits Pango's runs where the style does, so that every run
    // has one style.
    const rgb_color c = styles[i].color;
    // Pango's channels have 16 bits: 255 * 257 = 65535 keeps full intensity full.
    PangoAttribute* colour = pango_attr_foreground_new(static_cast<guint16>(c.red * 257),
                                                       static_cast<guint16>(c.green * 257),
                                                       static_cast<guint16>(c.blue * 257));
    colour->start_index = start;
    colour->end_index = end;
    pango_attr_list_insert(attributes.get(), colour);
  }
  pango_layout_set_text(layout.get(), text.String(), static_cast<int>(length));
  pango_layout_set_attributes(layout.get(), attributes.get());
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
  // A width of zero or less turns wrapping off, leaving only the text's own line breaks.
  pango_layout_set_width(layout.get(), width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);

  std::unique_ptr<PangoLayoutIter, IterDeleter> iter(pango_layout_get_iter(layout.get()));
  do {
    PangoLayoutLine* pangoLine = pango_layout_iter_get_line_readonly(iter.get());
    int top = 0, bottom = 0;
    pango_layout_iter_get_line_yrange(iter.get(), &top, &bottom);
    Line line;
    line.start = pangoLine->start_index;
    line.top = std::round(Pixels(top));
    line.bottom = std::round(Pixels(bottom));
    // Pango's baseline is an edge between pixel rows; the pen's row is the one above it, so 12
    // becomes 11.
    line.baseline = std::round(Pixels(pango_layout_iter_get_baseline(iter.get()))) - 1;
    for (GSList* item = pangoLine->runs; item != nullptr; item = item->next) {
      const auto* run = static_cast<const PangoGlyphItem*>(item->data);
      const int32 offset = run->item->offset;
      int x = 0;
      pango_layout_line_index_to_x(pangoLine, offset, 0, &x);
      line.pieces.push_back({offset, run->item->length, StyleAt(styles, offset), std::round(Pixels(x))});
    }
    // The next line starts where this one ends; the last ends with the text.
    line.end = static_cast<int32>(length);
    if (!lines.empty())
      lines.back().end = line.start;
    lines.push_back(std::move(line));
  } while (pango_layout_iter_next_line(iter.get()));

  // Caret positions: every character boundary of every line.
  for (Line& line : lines) {
    // lines holds one entry for each Pango line in the same order, so the position in it is
    // Pango's line number.
    PangoLayoutLine* pangoLine = pango_layout_get_line_readonly(
        layout.get(), static_cast<int>(&line - lines.data()));
    const char* from = text.String() + line.start;
    const char* end = text.String() + line.end;
    for (const char* p = from; p < end; p = g_utf8_next_char(p)) {
      int x = 0;
      pango_layout_line_index_to_x(pangoLine, static_cast<int>(p - text.String()), 0, &x);
      line.carets.emplace_back(static_cast<int32>(p - text.String()), std::round(Pixels(x)));
    }
    PangoRectangle logical;
    pango_layout_line_get_pixel_extents(pangoLine, nullptr, &logical);
    // The closing caret sits at the right of the line's extents and carries the offset where the
    // next line starts.
    line.carets.emplace_back(line.end, static_cast<float>(logical.x + logical.width));
  }
}

int32 TextLayout::LineOf(int32 offset) const
{
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (offset < lines[i].end)
      return static_cast<int32>(i);
  return lines.empty() ? 0 : static_cast<int32>(lines.size() - 1);
}

int32 TextLayout::OffsetAt(BPoint point) const
{
  if (lines.empty())
    return 0;
  // A point above the text lands on the first line; one below it gives the end of the text.
  auto line = std::find_if(lines.begin(), lines.end(),
                           [&](const Line& l) { return point.y < l.bottom; });
  if (line == lines.end())
    return lines.back().end;
  // The nearest boundary; a line's break is not a place to stand after, but
  // the last line's end is.
  const bool last = line + 1 == lines.end();
  int32 best = line->start;
  float bestDistance = INFINITY;
  for (std::size_t i = 0; i < line->carets.size(); ++i) {
    const auto& [offset, x] = line->carets[i];
    // The closing caret's offset would put the caret on the next line. In "ab\n" followed by more
    // text, a click far right gives 2, before the break, not 3.
    if (!last && i + 1 == line->carets.size())
      break;
    const float distance = std::fabs(point.x - x);
    // A tie keeps the earlier caret: between carets at 0 and 8, x = 4 picks the one at 0.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = offset;
    }
  }
  return best;
}

float TextLayout::CaretX(const Line& line, int32 offset) const
{
  // An offset inside a multi-byte character takes the next boundary; one past the line takes its
  // last caret.
  for (const auto& [at, x] : line.carets)
    if (at >= offset)
      return x;
  return line.carets.empty() ? 0 : line.carets.back().second;
}
