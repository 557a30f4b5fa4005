/*
 * Chooses the scale from text settings, each parsed strictly and passed over when it does not
 * qualify. Absence travels as an empty optional through parsing, rounding and the range check, so
 * DesktopScale can try the next source without separate error handling.
 */
#include "DesktopScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

std::string_view Trimmed(std::string_view text)
{
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The finite number that is the whole of text, blanks around it aside.
std::optional<double> Number(std::string_view text)
{
  text = Trimmed(text);
  double value = 0;
  // from_chars stops at the first character it cannot use, so end must be the end of the text:
  // "2x" is refused. It also reads "inf" and "nan", which isfinite turns away.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<float> Quartered(std::optional<double> scale)
{
  if (!scale)
    return std::nullopt;
  return static_cast<float>(std::round(*scale * 4) / 4);
}

bool InRange(std::optional<float> scale)
{
  return scale && *scale >= 1 && *scale <= MaxScale;
}

} // namespace

std::string_view ResourceValue(std::string_view resources, std::string_view name)
{
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    // A last line without a newline leaves resources empty, which ends the loop after that line.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && Trimmed(line.substr(0, colon)) == name)
      return Trimmed(line.substr(colon + 1));
  }
  return {};
}

float DesktopScale(const ScaleSettings& settings)
{
  if (settings.vantlerScale != nullptr) {
    // Rounding precedes the range check: 0.9 becomes 1 and is taken, 4.2 becomes 4.25 and is
    // refused.
    const std::optional<float> scale = Quartered(Number(settings.vantlerScale));
    if (InRange(scale))
      return *scale;
  }
  if (settings.gdkScale != nullptr) {
    const std::optional<double> scale = Number(settings.gdkScale);
    if (scale && *scale == std::floor(*scale) && InRange(static_cast<float>(*scale)))
      return static_cast<float>(*scale);
  }
  const std::optional<double> dpi = Number(ResourceValue(settings.resources, "Xft.dpi"));
  if (!dpi || *dpi <= 0)
    return 1;
  // Out of range is clamped here, not passed over: 144 dpi gives 1.5, 72 gives 0.75 and so 1.
  return std::clamp(*Quartered(*dpi / 96), 1.0f, MaxScale);
}
