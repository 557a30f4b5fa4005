#pragma once

// A font: a family, a style and a size in pixels. Fonts are looked up by name
// through fontconfig; measuring and drawing go through the calling thread's
// own text engine, so a BFont may be used from any thread.

#include "String.h"
#include "SupportDefs.h"

struct font_height {
  float ascent = 0;
  float descent = 0;
  float leading = 0;
};

typedef char font_family[64];
typedef char font_style[64];

// Which properties SetFont copies.
enum : uint32 {
  B_FONT_FAMILY_AND_STYLE = 0x00000001,
  B_FONT_SIZE = 0x00000002,
  B_FONT_ALL = 0x000001ff,
};

class BFont {
public:
  // The plain font.
  BFont();
  BFont(const char* family, const char* style, float size);
  BFont(const BFont* font) : BFont(*font) {}

  // Style "Bold" is bold, any other the regular weight. Fails with
  // B_BAD_VALUE for an empty family; the font is left unchanged then.
  [[nodiscard]] status_t SetFamilyAndStyle(const char* family, const char* style);
  void GetFamilyAndStyle(font_family* family, font_style* style) const;
  const char* Family() const { return family.String(); }
  const char* Style() const { return style.String(); }

  // Pixels from one line's baseline to the next; values that are not
  // positive and finite are ignored.
  void SetSize(float newSize);
  float Size() const { return size; }

  void GetHeight(font_height* height) const;
  float StringWidth(const char* text) const;
  float StringWidth(const char* text, int32 length) const;
  // Cuts text, where it is wider than width in this font, at the end of a
  // character so that with an ellipsis ("…") after it it fits. A text that
  // fits is left as it is. Cost grows with width, not with the text.
  void TruncateString(BString* text, float width) const;

  // Takes the properties named in mask from font.
  void CopyFrom(const BFont& font, uint32 mask);

  bool operator==(const BFont& other) const;
  bool IsBold() const;

private:
  BString family;
  BString style;
  float size;
};

extern const BFont* const be_plain_font;
extern const BFont* const be_bold_font;
extern const BFont* const be_fixed_font;
