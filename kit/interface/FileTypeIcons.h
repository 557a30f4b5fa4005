#pragma once

// Icons of file types that no program of ours owns: the desktop's icon
// theme's, or for the types the kit offers when links are dragged
// (bookmarks and people) the kit's own, drawn so both sizes stay sharp.

#include "SupportDefs.h"

class BBitmap;

// Fills icon, a valid bitmap of 16 or 32 pixels a side (logical pixels, at
// any scale), with the icon of type (lower case): the PNG of that size that
// the desktop's icon theme (or hicolor) has for it under its freedesktop
// name, else the kit's own.
// B_ENTRY_NOT_FOUND when there is neither.
status_t GetFileTypeIcon(const char* type, BBitmap* icon);
