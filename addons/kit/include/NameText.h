#pragma once

// Names that come from outside (a name list, a sensor's label, a device's
// name, a server's reply) as the program may show and print them: they go
// into menus, chart titles and the trace on stdout, where control bytes
// would reach the terminal and bytes that are no UTF-8 the text layout.

#include <cstddef>
#include <string>
#include <string_view>

// The most bytes a name offered by an add-on holds.
constexpr size_t longestName = 256;

// raw without its control characters (C0, DEL and C1), each byte that
// starts no valid UTF-8 character replaced by U+FFFD, and cut at a
// character's start to at most longest bytes. Cleaning a clean name
// changes nothing.
std::string CleanName(std::string_view raw, size_t longest = longestName);
