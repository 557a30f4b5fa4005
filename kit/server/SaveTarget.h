#pragma once

// The file that a drop target names for dragged data. The target answers
// with a file URI; we make the file there, since the target only names it.

#include <string_view>

#include <String.h>
#include <SupportDefs.h>

// Accepts only a local file: "file://" with an empty, "localhost" or this
// machine's own host name, then a percent-encoded absolute path whose last
// part is a plain leaf (not empty, not "." or "..", no "/", even encoded)
// and whose folder climbs up nowhere (no ".." part). NULs and line ends
// after the URI are dropped first, as targets send them. Makes the leaf an
// empty regular file in that folder, or takes the regular file found there
// as it is; anything else under that name (a symbolic link, a folder, a
// device, a file with a second hard link, which may lie in any folder) is
// refused and left as it is.
//
// B_OK with the folder's resolved absolute path (no links in it) in
// directory and the leaf in name;
// B_BAD_VALUE for a URI refused; B_NOT_ALLOWED for something other than a
// regular file under that name; otherwise the error of making the file.
[[nodiscard]] status_t MakeSaveTarget(std::string_view uri, BString* directory, BString* name);
