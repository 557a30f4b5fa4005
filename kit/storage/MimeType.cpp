#include "MimeType.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Room for a type, its NUL included.
constexpr size_t maxTypeLength = 256;

bool IsTokenCharacter(char c)
{
  return c > ' ' && c < 127 && std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
}

} // namespace

BMimeType::BMimeType(const char* text) { (void)SetTo(text); }

status_t BMimeType::SetTo(const char* text)
{
  Unset();
  if (!IsValid(text))
    return status = B_BAD_VALUE;
  type = text;
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return status = B_OK;
}

void BMimeType::Unset()
{
  type.clear();
  status = B_NO_INIT;
}

const char* BMimeType::Type() const { return status == B_OK ? type.c_str() : nullptr; }

bool BMimeType::IsValid(const char* text)
{
  if (text == nullptr)
    return false;
  const size_t length = std::strlen(text);
  const char* slash = std::strchr(text, '/');
  if (length >= maxTypeLength || slash == nullptr || slash == text ||
      slash[1] == '\0')
    return false;
  for (const char* c = text; *c != '\0'; ++c)
    if (c != slash && !IsTokenCharacter(*c))
      return false;
  return true;
}
