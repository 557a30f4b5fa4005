/*
 * Finds lines and unsigned decimal numbers in text without copying it: FindLine picks a line by
 * its start, ReadNumber parses at a cursor, and NumberField and NumberAfter build on them.
 */
#include "TextScan.h"

namespace {

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

} // namespace

std::optional<std::string_view> FindLine(std::string_view text, std::string_view start)
{
  if (start.empty())
    return std::nullopt;
  for (size_t at = 0; at + start.size() <= text.size();) {
    if (text.compare(at, start.size(), start) == 0) {
      const size_t end = text.find('\n', at);
      return text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
    }
    // Moves on to the next line, so start matches only at a line's beginning.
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
    // Checked before multiplying, so value * 10 + digit stays within UINT64_MAX.
    if (value > (UINT64_MAX - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  if (at == first)
    return std::nullopt;
  // The cursor moves only on success, to just past the last digit.
  cursor.remove_prefix(at);
  return value;
}

std::optional<uint64_t> NumberField(std::string_view line, int fieldIndex)
{
  for (int field = 0;; ++field) {
    while (!line.empty() && IsBlank(line.front()))
      line.remove_prefix(1);
    if (line.empty())
      return std::nullopt;
    // Fields count from 0: in "cpu 10 20", index 2 gives 20.
    if (field == fieldIndex)
      return ReadNumber(line);
    while (!line.empty() && !IsBlank(line.front()))
      line.remove_prefix(1);
  }
}

std::optional<uint64_t> NumberAfter(std::string_view text, std::string_view key)
{
  std::optional<std::string_view> line = FindLine(text, key);
  if (!line)
    return std::nullopt;
  // With the key "MemTotal:", the line "MemTotal: 16 kB" gives 16.
  line->remove_prefix(key.size());
  return ReadNumber(*line);
}
