/*
 * Picks numbers out of text by narrowing string views, without copying the text. The field
 * functions skip to a field of one line, the key functions go through FindLine to what follows a
 * key, and both end in ReadNumber or ReadDecimal. Those two move the caller's cursor past the
 * number only on success, so numbers can be read one after another. A view handed back points into
 * the caller's text and lasts no longer than it.
 */
#include "TextScan.h"

#include <charconv>

namespace {

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

// The start of the fieldIndex-th whitespace-separated field of line;
// nullopt when the line has fewer fields.
std::optional<std::string_view> Field(std::string_view line, int fieldIndex)
{
  // The view returned runs to the end of the line, not of the field, and the number readers stop
  // where the digits do. Field 1 of "eth0 12 7" is "12 7", which reads as 12.
  for (int field = 0;; ++field) {
    while (!line.empty() && IsBlank(line.front()))
      line.remove_prefix(1);
    if (line.empty())
      return std::nullopt;
    if (field == fieldIndex)
      return line;
    while (!line.empty() && !IsBlank(line.front()))
      line.remove_prefix(1);
  }
}

// What follows key on the line that starts with key.
std::optional<std::string_view> AfterKey(std::string_view text, std::string_view key)
{
  std::optional<std::string_view> line = FindLine(text, key);
  if (line)
    line->remove_prefix(key.size());
  return line;
}

} // namespace

std::optional<std::string_view> FindLine(std::string_view text, std::string_view start)
{
  if (start.empty())
    return std::nullopt;
  for (size_t at = 0; at + start.size() <= text.size();) {
    // Only the start is compared, so "cpu" also matches a line "cpu0 5" that comes first; a key
    // must bring its own delimiter.
    if (text.compare(at, start.size(), start) == 0) {
      const size_t end = text.find('\n', at);
      return text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
    }
    at = text.find('\n', at);
    if (at == std::string_view::npos)
      break;
    ++at;
  }
  return std::nullopt;
}

std::optional<uint64_t> ReadNumber(std::string_view& cursor)
{
  size_t at = 0;
  while (at < cursor.size() && IsBlank(cursor[at]))
    ++at;
  const size_t first = at;
  uint64_t value = 0;
  for (; at < cursor.size() && cursor[at] >= '0' && cursor[at] <= '9'; ++at) {
    const auto digit = static_cast<uint64_t>(cursor[at] - '0');
    // Tested before multiplying, since unsigned arithmetic wraps silently. At 1844674407370955161
    // a digit 5 still fits and gives UINT64_MAX, while a digit 6 gives nullopt.
    if (value > (UINT64_MAX - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  if (at == first)
    return std::nullopt;
  cursor.remove_prefix(at);
  return value;
}

std::optional<double> ReadDecimal(std::string_view& cursor)
{
  size_t at = 0;
  while (at < cursor.size() && IsBlank(cursor[at]))
    ++at;
  const size_t first = at;
  if (at < cursor.size() && cursor[at] == '-')
    ++at;
  size_t digits = 0;
  for (; at < cursor.size() && IsDigit(cursor[at]); ++at)
    ++digits;
  if (at < cursor.size() && cursor[at] == '.') {
    for (++at; at < cursor.size() && IsDigit(cursor[at]); ++at)
      ++digits;
  }
  // Checked here, as from_chars would also read "inf", "nan" and a "-" alone
  // leaves nothing to read.
  if (digits == 0)
    return std::nullopt;
  double value = 0;
  const char* begin = cursor.data() + first;
  // The range ends with the scanned digits, so an exponent is not read: "1e5" gives 1 and leaves
  // "e5" in the cursor.
  const auto [rest, error] = std::from_chars(begin, cursor.data() + at, value,
                                             std::chars_format::fixed);
  if (error != std::errc() || rest != cursor.data() + at)
    return std::nullopt;
  cursor.remove_prefix(at);
  return value;
}

std::optional<uint64_t> NumberField(std::string_view line, int fieldIndex)
{
  std::optional<std::string_view> field = Field(line, fieldIndex);
  return field ? ReadNumber(*field) : std::nullopt;
}

std::optional<double> DecimalField(std::string_view line, int fieldIndex)
{
  std::optional<std::string_view> field = Field(line, fieldIndex);
  return field ? ReadDecimal(*field) : std::nullopt;
}

std::optional<uint64_t> NumberAfter(std::string_view text, std::string_view key)
{
  std::optional<std::string_view> rest = AfterKey(text, key);
  return rest ? ReadNumber(*rest) : std::nullopt;
}

std::optional<double> DecimalAfter(std::string_view text, std::string_view key)
{
  std::optional<std::string_view> rest = AfterKey(text, key);
  return rest ? ReadDecimal(*rest) : std::nullopt;
}
