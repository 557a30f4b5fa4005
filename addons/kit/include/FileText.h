#pragma once

// One-off reads of small kernel files and folders, for finding what there is
// to measure when an info object is made; never for readings.

#include <optional>
#include <string>
#include <vector>

// The file's text without its trailing line break; nullopt when it cannot be
// read (missing, or a value the driver cannot give, such as a link speed of
// an interface that is down).
std::optional<std::string> ReadSmallFile(const std::string& path);

// The number the file holds, as in "45000\n"; nullopt when it holds none.
std::optional<long long> ReadNumberFile(const std::string& path);

// The names in a folder, without "." and "..", sorted; empty when it cannot
// be read.
std::vector<std::string> FolderEntries(const std::string& path);
