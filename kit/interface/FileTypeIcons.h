#pragma once

// The kit's own icons for the file types it offers when dragging links:
// bookmarks and people. Drawn, not stored, so both sizes stay sharp.

#include "SupportDefs.h"

class BBitmap;

inline constexpr char kBookmarkType[] = "application/x-vnd.be-bookmark";
inline constexpr char kPersonType[] = "application/x-person";

// Draws the kit's icon of type (lower case) into icon, a valid bitmap of
// 16 or 32 pixels a side: B_OK, or B_ENTRY_NOT_FOUND for a type the kit
// draws no icon for.
status_t DrawFileTypeIcon(const char* type, BBitmap* icon);
