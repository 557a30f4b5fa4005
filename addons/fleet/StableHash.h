#pragma once

// A hash of a text that is the same in every run and on every build, for
// names that must not change between runs: 64-bit FNV-1a.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The hash as 16 hexadecimal digits.
inline std::string StableHashText(std::string_view text)
{
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}
