#include "Font.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "FontEngine.h"

namespace {

// The size the program's fixed layouts are drawn for: at 10 pixels the
// About window's text fits its box and a link's letters fit its view.
constexpr float kDefaultSize = 10;

void CopyName(char* into, const char* name)
{
  // strncpy writes no terminator when the name fills the space, so the last byte is set by hand
  // and a longer name is cut short.
  std::strncpy(into, name, sizeof(font_family) - 1);
  into[sizeof(font_family) - 1] = '\0';
}

} // namespace

BFont::BFont() : BFont("DejaVu Sans", "Book", kDefaultSize) {}

BFont::BFont(const char* family, const char* style, float size)
    : family(family), style(style), size(size)
{
}

// A null or empty family is refused and leaves the font as it was. A null style is stored as an
// empty one. Neither name is checked against the installed fonts.
status_t BFont::SetFamilyAndStyle(const char* newFamily, const char* newStyle)
{
  if (newFamily == nullptr || newFamily[0] == '\0')
    return B_BAD_VALUE;
  family = newFamily;
  style = newStyle != nullptr ? newStyle : "";
  return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* familyOut, font_style* styleOut) const
{
  if (familyOut != nullptr)
    CopyName(*familyOut, family.String());
  if (styleOut != nullptr)
    CopyName(*styleOut, style.String());
}

void BFont::SetSize(float newSize)
{
  // NaN, infinity, zero and negative sizes are ignored, and the old size stays.
  if (!std::isfinite(newSize) || newSize <= 0)
    return;
  size = newSize;
}

void BFont::GetHeight(font_height* height) const
{
  if (height == nullptr)
    return;
  std::scoped_lock lock(FontEngine::Mutex());
  *height = FontEngine::Get().Height(*this);
}

float BFont::StringWidth(const char* text) const
{
  // A negative length stands for the whole string.
  return StringWidth(text, -1);
}

float BFont::StringWidth(const char* text, int32 length) const
{
  if (text == nullptr || length == 0)
    return 0;
  std::scoped_lock lock(FontEngine::Mutex());
  return FontEngine::Get().StringWidth(*this, text, length);
}

void BFont::TruncateString(BString* text, float width) const
{
  if (text == nullptr || text->Length() == 0)
    return;
  const std::string_view whole(text->String(), static_cast<size_t>(text->Length()));
  // The starts of the characters that could be shown at all: no glyph is
  // narrower than a pixel that is worth showing, and a character has at
  // most four bytes. The text's first byte counts as a start even when it
  // starts no character, so that a cut is never before it.
  const size_t shown = static_cast<size_t>(std::max(0.0f, std::ceil(width))) * 4 + 4;
  std::vector<int32> starts{0};
  for (size_t at = 1; at < whole.size() && at <= shown; ++at) {
    if ((static_cast<unsigned char>(whole[at]) & 0xC0) != 0x80)
      starts.push_back(static_cast<int32>(at));
  }
  const bool longer = whole.size() > shown;
  if (!longer && StringWidth(text->String()) <= width)
    return;
  constexpr const char* ellipsis = "\xE2\x80\xA6";
  const float room = width - StringWidth(ellipsis);
  // The most characters that fit in the room before the ellipsis.
  size_t fit = 0, over = starts.size();
  if (!longer)
    starts.push_back(static_cast<int32>(whole.size()));
  else
    over = starts.size() - 1;
  while (fit + 1 < over) {
    const size_t middle = (fit + over) / 2;
    if (StringWidth(text->String(), starts[middle]) <= room)
      fit = middle;
    else
      over = middle;
  }
  BString cut(text->String(), starts[fit]);
  cut << ellipsis;
  *text = cut;
}

void BFont::CopyFrom(const BFont& font, uint32 mask)
{
  if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
    family = font.family;
    style = font.style;
  }
  if ((mask & B_FONT_SIZE) != 0)
    size = font.size;
}

bool BFont::operator==(const BFont& other) const
{
  return size == other.size && family == other.family && style == other.style;
}

bool BFont::IsBold() const
{
  // FindFirst gives an offset or a negative number, so "Bold" at offset 0 counts, as does "Bold
  // Oblique".
  return style.FindFirst("Bold") >= 0;
}

namespace {

const BFont plainFont("DejaVu Sans", "Book", kDefaultSize);
const BFont boldFont("DejaVu Sans", "Bold", kDefaultSize);
const BFont fixedFont("DejaVu Sans Mono", "Book", kDefaultSize);

} // namespace

const BFont* const be_plain_font = &plainFont;
const BFont* const be_bold_font = &boldFont;
const BFont* const be_fixed_font = &fixedFont;
