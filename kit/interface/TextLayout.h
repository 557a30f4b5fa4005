#pragma once

// Styled text broken into lines for a text view: Pango lays the text out
// with one attribute per style run and wraps it at word boundaries within a
// width; the result is kept as plain numbers, so that drawing and hit
// testing need no Pango and no lock.

#include <vector>

#include "Font.h"
#include "GraphicsDefs.h"
#include "Point.h"
#include "Rect.h"
#include "String.h"
#include "TextView.h"

class TextLayout {
public:
  // A stretch of one line in one style: length bytes from offset, drawn
  // with the pen at x on the line's baseline.
  struct Piece {
    int32 offset;
    int32 length;
    int32 style; // index into the styles laid out
    float x;
  };
  struct Line {
    int32 start; // first byte
    int32 end;   // past the last byte, its line break included
    float top;
    float bottom;   // exclusive: the next line's top
    float baseline; // the row the glyphs stand on
    std::vector<Piece> pieces;
    // Where each character of the line starts, and where the line ends:
    // pairs of byte offset and x, in order.
    std::vector<std::pair<int32, float>> carets;
  };

  // Lays out text in styles (sorted by offset, the first at 0) to wrap
  // within width pixels; a width that is not positive does not wrap.
  void Build(const BString& text, const std::vector<text_run>& styles, float width);

  const std::vector<Line>& Lines() const { return lines; }
  float Height() const { return lines.empty() ? 0 : lines.back().bottom; }
  // The byte offset nearest to point (layout coordinates).
  int32 OffsetAt(BPoint point) const;
  // The line holding offset; the last line for the end of the text.
  int32 LineOf(int32 offset) const;
  // Where offset's character starts on its line.
  float CaretX(const Line& line, int32 offset) const;

private:
  std::vector<Line> lines;
};
