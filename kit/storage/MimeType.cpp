/*
 * Checks MIME types and holds them in lower case, and remembers for the life of the process which
 * program file belongs to an application's signature. The hints sit in one map behind a mutex,
 * shared by the BMimeType objects. SetAppHint fills it, GetAppHint copies from it, and LoadIcon
 * uses that copy to read an icon from the program's resources.
 */
#include "MimeType.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "Entry.h"
#include "File.h"
#include "NodeInfo.h"
#include "Resources.h"

namespace {

// The applications' program files by signature, for this process.
struct AppHints {
  std::mutex mutex; // guards files
  std::map<std::string, entry_ref> files;
};

AppHints& app_hints()
{
  // Built at the first call, which the language makes safe even when several threads arrive
  // together.
  static AppHints hints;
  return hints;
}

bool IsTokenCharacter(char c)
{
  // Bytes outside ASCII fail whether char is signed or not: they are either negative or above 127.
  // The slash is on the list, so a second one makes a type invalid.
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
  // Lower case gives one map key however the type was written. The lambda takes unsigned char
  // because tolower is undefined for most negative values.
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
  // Both sides of the slash need text: "text/" and "/plain" are refused.
  if (length >= size_t(B_MIME_TYPE_LENGTH) || slash == nullptr || slash == text ||
      slash[1] == '\0')
    return false;
  for (const char* c = text; *c != '\0'; ++c)
    if (c != slash && !IsTokenCharacter(*c))
      return false;
  return true;
}

status_t BMimeType::SetAppHint(const entry_ref* ref)
{
  if (status != B_OK)
    return status;
  if (ref == nullptr || ref->name[0] == '\0')
    return B_BAD_VALUE;
  AppHints& hints = app_hints();
  std::scoped_lock lock(hints.mutex);
  hints.files[type] = *ref;
  return B_OK;
}

status_t BMimeType::GetAppHint(entry_ref* ref) const
{
  if (status != B_OK)
    return status;
  if (ref == nullptr)
    return B_BAD_VALUE;
  AppHints& hints = app_hints();
  std::scoped_lock lock(hints.mutex);
  auto found = hints.files.find(type);
  if (found == hints.files.end())
    return B_ENTRY_NOT_FOUND;
  *ref = found->second;
  return B_OK;
}

status_t BMimeType::LoadIcon(icon_size which, std::vector<uint8>* bits) const
{
  entry_ref program;
  if (status_t error = GetAppHint(&program); error != B_OK)
    return error;
  BFile file(&program, B_READ_ONLY);
  BResources resources(&file);
  // A program that is gone or has no readable resources looks to the caller like one without an
  // icon.
  if (resources.InitCheck() != B_OK)
    return B_ENTRY_NOT_FOUND;
  return BNodeInfo::LoadIcon(resources, which, bits);
}
