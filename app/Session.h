#pragma once

// What the main window showed when the program last quit: the size of its
// content and its charts from left to right, and the text they are kept in.
//
// The text is a few lines, each ending in a newline:
//
//   vantler session 1
//   size 900 400
//   chart <add-on file name><TAB><info name><TAB><category>
//
// with one chart line per chart, in order. Names are byte strings: a byte
// below 0x20, 0x7f and the backslash are written as \xHH (two hexadecimal
// digits), every other byte as itself, so that any name comes back exactly
// and the file stays readable text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SupportDefs.h>

struct Session {
  struct Chart {
    std::string addOn; // the add-on's file name
    std::string name;
    std::string category;
    bool operator==(const Chart&) const = default;
  };

  // Pixel counts, 1 to largestSide.
  int32 width = 0;
  int32 height = 0;
  std::vector<Chart> charts;

  static constexpr int32 largestSide = 32767;

  bool operator==(const Session&) const = default;

  // The session as text.
  std::string Text() const;
  // The same with only as many charts, from the first, as fit in limit
  // bytes (the other lines always come); written tells how many.
  std::string TextWithin(size_t limit, size_t& written) const;
  // The session a text holds; nothing unless the text is whole and in the
  // form Text writes (a line missing its newline, a line out of place, an
  // unknown escape, a raw byte that is written escaped, a size out of
  // range: each is no session).
  static std::optional<Session> Parse(std::string_view text);

  // A name as it shows in a line of text: the bytes Text escapes, escaped.
  static std::string Escaped(std::string_view name);
};
