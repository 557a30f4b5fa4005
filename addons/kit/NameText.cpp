#include "NameText.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 character at the start of text, and its
// code point; 0 when the first byte starts none (a stray continuation
// byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
size_t CharacterAt(std::string_view text, uint32_t& code)
{
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  uint32_t lowest;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length)
    return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

bool IsControl(uint32_t code)
{
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

} // namespace

std::string CleanName(std::string_view raw, size_t longest)
{
  std::string name;
  name.reserve(std::min(raw.size(), longest));
  while (!raw.empty()) {
    uint32_t code = 0;
    const size_t length = CharacterAt(raw, code);
    const std::string_view character = length == 0 ? replacement : raw.substr(0, length);
    raw.remove_prefix(length == 0 ? 1 : length);
    if (length != 0 && IsControl(code))
      continue;
    // Whole characters only: what does not fit ends the name.
    if (name.size() + character.size() > longest)
      break;
    name.append(character);
  }
  return name;
}
