#pragma once

// Limits of names and paths, terminating NUL included, and the sizes of
// file type icons.

// A leaf name: Linux allows 255 bytes.
constexpr int B_FILE_NAME_LENGTH = 256;
// A whole path: Linux's PATH_MAX, so every path the system accepts fits.
constexpr int B_PATH_NAME_LENGTH = 4096;

// The side of a square icon in pixels.
enum icon_size {
  B_MINI_ICON = 16,
  B_LARGE_ICON = 32,
};
