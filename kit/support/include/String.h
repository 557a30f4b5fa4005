#pragma once

// A byte string that is never null: String() gives "" for an empty one.

#include <string>

#include "SupportDefs.h"

class BString {
public:
  BString() = default;
  BString(const char* text);
  BString(const char* text, int32 maxLength);

  const char* String() const { return text.c_str(); }
  int32 Length() const { return static_cast<int32>(text.size()); }
  bool IsEmpty() const { return text.empty(); }
  char ByteAt(int32 index) const;

  BString& SetTo(const char* text);
  BString& SetTo(const char* text, int32 maxLength);
  BString& operator=(const char* text) { return SetTo(text); }

  BString& Append(const char* text);
  BString& Append(const char* text, int32 maxLength);
  BString& Append(const BString& other) { return Append(other.String()); }
  BString& Prepend(const char* text);
  BString& Insert(const char* text, int32 position);
  BString& operator+=(const char* text) { return Append(text); }
  BString& operator+=(const BString& other) { return Append(other); }
  BString& operator+=(char c);

  BString& operator<<(const char* text) { return Append(text); }
  BString& operator<<(const BString& other) { return Append(other); }
  BString& operator<<(char c) { return *this += c; }
  BString& operator<<(int32 value);
  BString& operator<<(int64 value);
  BString& operator<<(float value);

  // Shortens the string to at most newLength bytes.
  BString& Truncate(int32 newLength);
  BString& Remove(int32 from, int32 length);
  BString& RemoveFirst(const char* text);
  BString& ReplaceAll(const char* old, const char* with);
  BString& ToLower();
  BString& ToUpper();

  // Byte offsets of the match, or B_ERROR when there is none.
  int32 FindFirst(const char* text, int32 fromOffset = 0) const;
  int32 FindLast(const char* text) const;
  int32 IFindFirst(const char* text, int32 fromOffset = 0) const;
  bool StartsWith(const char* prefix) const;

  // Copies length bytes from fromOffset into into, replacing its text.
  BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;

  int Compare(const char* other) const;
  bool operator==(const BString& other) const { return text == other.text; }
  bool operator==(const char* other) const { return Compare(other) == 0; }
  bool operator<(const BString& other) const { return text < other.text; }

private:
  std::string text;
};
