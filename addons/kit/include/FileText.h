#pragma once

// Opening files from outside, and one-off reads of small kernel files and
// folders, for finding what there is to measure when an info object is
// made; never for readings.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Opens path for reading, close-on-exec, without waiting on what it finds:
// only a regular file is kept open (the kernel's files under /proc and /sys
// are regular files too), since reading a FIFO or a device could block the
// program for good. -1 with errno set when it does not open, EISDIR for a
// folder and EINVAL for anything else that is no regular file.
int OpenForReading(const std::string& path);

// Why OpenForReading failed, from its errno: "not a regular file", or the
// system's text.
std::string OpenFailure(int error);

// The whole text of the regular file at path; nullopt with errno set when it
// does not open (see OpenForReading), cannot be read, or holds more than
// largest bytes (EFBIG).
std::optional<std::string> ReadWholeFile(const std::string& path, size_t largest);

// The file's text without its trailing line break; nullopt when it cannot be
// read (missing, or a value the driver cannot give, such as a link speed of
// an interface that is down).
std::optional<std::string> ReadSmallFile(const std::string& path);

// The number the file holds, as in "45000\n"; nullopt when it holds none.
std::optional<long long> ReadNumberFile(const std::string& path);

// The names in a folder, without "." and "..", sorted; empty when it cannot
// be read.
std::vector<std::string> FolderEntries(const std::string& path);
