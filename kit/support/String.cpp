/*
 * Edits and searches bytes held in one std::string, the member text. A null argument counts as
 * empty text, as nothing to do or as no match, and an edit at a position out of range leaves the
 * text alone. Edits therefore report no error and return the object, so that calls can be chained.
 * Searches give a byte offset or the negative B_ERROR, which RemoveFirst tests before it passes
 * the offset to Remove.
 */
#include "String.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Length of text limited to maxLength, without reading past either.
size_t BoundedLength(const char* text, int32 maxLength)
{
  if (text == nullptr || maxLength <= 0)
    return 0;
  // Stops at the terminator or at maxLength, whichever comes first: "abcdef" with 3 gives 3, "ab"
  // with 5 gives 2.
  return strnlen(text, static_cast<size_t>(maxLength));
}

// std::tolower is undefined for negative values other than EOF, which bytes above 0x7f become
// where char is signed; hence the cast.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

} // namespace

BString::BString(const char* text) { SetTo(text); }

BString::BString(const char* text, int32 maxLength) { SetTo(text, maxLength); }

char BString::ByteAt(int32 index) const
{
  if (index < 0 || index >= Length())
    return 0;
  return text[static_cast<size_t>(index)];
}

BString& BString::SetTo(const char* newText)
{
  text.assign(newText != nullptr ? newText : "");
  return *this;
}

BString& BString::SetTo(const char* newText, int32 maxLength)
{
  // For null the length is 0, so nothing is copied from the "" that stands in.
  text.assign(newText != nullptr ? newText : "", BoundedLength(newText, maxLength));
  return *this;
}

BString& BString::Append(const char* more)
{
  if (more != nullptr)
    text.append(more);
  return *this;
}

BString& BString::Append(const char* more, int32 maxLength)
{
  if (more != nullptr)
    text.append(more, BoundedLength(more, maxLength));
  return *this;
}

BString& BString::Prepend(const char* more)
{
  if (more != nullptr)
    text.insert(0, more);
  return *this;
}

BString& BString::Insert(const char* more, int32 position)
{
  // A position equal to Length() is valid and appends.
  if (more != nullptr && position >= 0 && position <= Length())
    text.insert(static_cast<size_t>(position), more);
  return *this;
}

BString& BString::operator+=(char c)
{
  text.push_back(c);
  return *this;
}

BString& BString::operator<<(int32 value) { return Append(std::to_string(value).c_str()); }

BString& BString::operator<<(int64 value) { return Append(std::to_string(value).c_str()); }

BString& BString::operator<<(float value)
{
  char buffer[64];
  // Two decimals, so 1.5 gives "1.50". The largest float has 39 digits before the point, which
  // fits the buffer.
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
  return Append(buffer);
}

BString& BString::Truncate(int32 newLength)
{
  // resize would pad with zero bytes if newLength were larger.
  if (newLength >= 0 && newLength < Length())
    text.resize(static_cast<size_t>(newLength));
  return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
  // erase cuts length down to what is left, but throws when from lies past the end.
  if (from >= 0 && length > 0 && from < Length())
    text.erase(static_cast<size_t>(from), static_cast<size_t>(length));
  return *this;
}

BString& BString::RemoveFirst(const char* what)
{
  int32 at = FindFirst(what);
  // An offset of 0 or more also proves that what is not null, so strlen may read it.
  if (at >= 0)
    Remove(at, static_cast<int32>(std::strlen(what)));
  return *this;
}

BString& BString::ReplaceAll(const char* old, const char* with)
{
  // An empty old would match again after every replacement, and the loop would not end.
  if (old == nullptr || *old == '\0')
    return *this;
  const std::string replacement = with != nullptr ? with : "";
  const size_t oldLength = std::strlen(old);
  // The search resumes behind the inserted text, so replacing "a" with "aa" in "aba" gives "aabaa"
  // and stops.
  for (size_t at = text.find(old); at != std::string::npos;
       at = text.find(old, at + replacement.size()))
    text.replace(at, oldLength, replacement);
  return *this;
}

BString& BString::ToLower()
{
  std::transform(text.begin(), text.end(), text.begin(), Lower);
  return *this;
}

BString& BString::ToUpper()
{
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return *this;
}

int32 BString::FindFirst(const char* what, int32 fromOffset) const
{
  if (what == nullptr || fromOffset < 0)
    return B_ERROR;
  size_t at = text.find(what, static_cast<size_t>(fromOffset));
  return at == std::string::npos ? B_ERROR : static_cast<int32>(at);
}

int32 BString::FindLast(const char* what) const
{
  if (what == nullptr)
    return B_ERROR;
  size_t at = text.rfind(what);
  return at == std::string::npos ? B_ERROR : static_cast<int32>(at);
}

int32 BString::IFindFirst(const char* what, int32 fromOffset) const
{
  // Unlike std::string::find, iterator arithmetic past the end is undefined, so the upper bound is
  // checked here.
  if (what == nullptr || fromOffset < 0 || fromOffset > Length())
    return B_ERROR;
  std::string needle(what);
  auto found = std::search(text.begin() + fromOffset, text.end(), needle.begin(), needle.end(),
                           [](char a, char b) { return Lower(a) == Lower(b); });
  // An empty needle matches at fromOffset, which is the end itself when fromOffset equals
  // Length(); that is a match, not a failure.
  if (found == text.end() && !needle.empty())
    return B_ERROR;
  return static_cast<int32>(found - text.begin());
}

bool BString::StartsWith(const char* prefix) const
{
  // compare looks at no more bytes than the text has, so a longer prefix is simply unequal.
  return prefix != nullptr && text.compare(0, std::strlen(prefix), prefix) == 0;
}

BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
  if (fromOffset < 0 || length < 0 || fromOffset > Length()) {
    into.SetTo("");
    return into;
  }
  // substr builds a separate string first, so into may be this same object.
  into.text = text.substr(static_cast<size_t>(fromOffset), static_cast<size_t>(length));
  return into;
}

int BString::Compare(const char* other) const
{
  return text.compare(other != nullptr ? other : "");
}
