/*
 * Turns a session into lines of text and back. Writing escapes the control bytes in names, which
 * leaves the raw tab and newline free to separate fields and lines. Parsing relies on that: it
 * cuts at newlines first, then at tabs, and unescapes each field last. One bad line makes the
 * whole text no session, so a caller never gets part of one.
 */
#include "Session.h"

#include <charconv>

namespace {

constexpr std::string_view firstLine = "vantler session 1";
constexpr std::string_view sizeWord = "size ";
constexpr std::string_view chartWord = "chart ";
constexpr char hexDigits[] = "0123456789abcdef";

// Shared by writing and reading, so both agree on which bytes may stand raw. Bytes from 0x80 up
// pass unescaped, which keeps UTF-8 names readable.
bool NeedsEscape(unsigned char byte)
{
  return byte < 0x20 || byte == 0x7f || byte == '\\';
}

// The name a field of a chart line holds; nothing for a bad escape or a raw
// byte that Escaped would have written escaped.
std::optional<std::string> Unescaped(std::string_view field)
{
  std::string name;
  for (size_t i = 0; i < field.size(); ++i) {
    const char byte = field[i];
    if (byte != '\\') {
      if (NeedsEscape(static_cast<unsigned char>(byte)))
        return std::nullopt;
      name += byte;
      continue;
    }
    // An escape is four bytes long, so fewer left in the field means it was cut short. The check
    // also keeps the two digits read below inside the field.
    if (field.size() - i < 4 || field[i + 1] != 'x')
      return std::nullopt;
    unsigned char value = 0;
    const char* digits = field.data() + i + 2;
    // Both digits must be used up: "\x5c" gives 92, the backslash, while "\x5g" stops after the 5
    // and is refused.
    if (std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2)
      return std::nullopt;
    name += static_cast<char>(value);
    // Together with the loop's own step this passes the four bytes of the escape.
    i += 3;
  }
  return name;
}

// A side of the size line: decimal digits only, 1 to the largest side.
std::optional<int32> Side(std::string_view digits)
{
  int32 value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // The number must fill the whole field: "900x" stops at the x and is refused, as are 0 and
  // 32768. The test for an empty field comes before the looks at its first byte.
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' || error != std::errc() ||
      stop != end || value < 1 || value > Session::largestSide)
    return std::nullopt;
  return value;
}

std::optional<Session::Chart> ChartOf(std::string_view fields)
{
  const size_t first = fields.find('\t');
  // A missing first tab carries over as npos, so the one test below covers both. A third tab would
  // land in the category, where Unescaped refuses it as a raw control byte.
  const size_t second = first == std::string_view::npos ? first : fields.find('\t', first + 1);
  if (second == std::string_view::npos)
    return std::nullopt;
  auto addOn = Unescaped(fields.substr(0, first));
  auto name = Unescaped(fields.substr(first + 1, second - first - 1));
  auto category = Unescaped(fields.substr(second + 1));
  if (!addOn || !name || !category)
    return std::nullopt;
  return Session::Chart{std::move(*addOn), std::move(*name), std::move(*category)};
}

} // namespace

std::string Session::Escaped(std::string_view name)
{
  std::string text;
  text.reserve(name.size());
  for (const char byte : name) {
    // Plain char may be signed, and a negative value would index outside the digits. A tab, 9,
    // becomes "\x09".
    const auto value = static_cast<unsigned char>(byte);
    if (!NeedsEscape(value)) {
      text += byte;
      continue;
    }
    text += "\\x";
    text += hexDigits[value >> 4];
    text += hexDigits[value & 0xf];
  }
  return text;
}

std::string Session::Text() const
{
  size_t written = 0;
  return TextWithin(std::string::npos, written);
}

std::string Session::TextWithin(size_t limit, size_t& written) const
{
  std::string text(firstLine);
  text += '\n';
  text += sizeWord;
  text += std::to_string(width) + " " + std::to_string(height) + "\n";
  written = 0;
  for (const Chart& chart : charts) {
    std::string line(chartWord);
    line += Escaped(chart.addOn) + "\t" + Escaped(chart.name) + "\t" + Escaped(chart.category);
    line += '\n';
    // Stops at the first chart that does not fit, even if a later, shorter one would, so the
    // charts kept are an unbroken run from the first.
    if (text.size() + line.size() > limit)
      break;
    text += line;
    ++written;
  }
  return text;
}

std::optional<Session> Session::Parse(std::string_view text)
{
  Session session;
  size_t number = 0;
  for (size_t start = 0; start < text.size(); ++number) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      return std::nullopt;
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (number == 0) {
      if (line != firstLine)
        return std::nullopt;
    } else if (number == 1) {
      if (!line.starts_with(sizeWord))
        return std::nullopt;
      const std::string_view sides = line.substr(sizeWord.size());
      const size_t space = sides.find(' ');
      if (space == std::string_view::npos)
        return std::nullopt;
      const auto width = Side(sides.substr(0, space));
      const auto height = Side(sides.substr(space + 1));
      if (!width || !height)
        return std::nullopt;
      session.width = *width;
      session.height = *height;
    } else {
      if (!line.starts_with(chartWord))
        return std::nullopt;
      auto chart = ChartOf(line.substr(chartWord.size()));
      if (!chart)
        return std::nullopt;
      session.charts.push_back(std::move(*chart));
    }
  }
  // The first two lines are required; a session without charts is whole with just these.
  if (number < 2)
    return std::nullopt;
  return session;
}
