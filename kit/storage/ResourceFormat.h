#pragma once

// How a file keeps its resources: the allocated ELF section ".resources",
// which the build links into the file. The section holds a header ("RSRC",
// format 1, the number of items), an index of one entry per item (type, id,
// and the offset and length of its name and of its data) and then the
// names and the data; every number is a little-endian 32-bit word and every
// offset counts from the start of the section. The build writes it
// (tools/PackResources) and BResources reads it.

#include <string>
#include <vector>

#include "Resources.h"
#include "SupportDefs.h"
#include "TypeConstants.h"

inline constexpr char kResourceSection[] = ".resources";

struct ResourceItem {
  type_code type = 0;
  int32 id = 0;
  std::string name;
  std::vector<uint8> data;
};

// The resources BNodeInfo and BAppFileInfo read, by type and id.
struct StandardResource {
  type_code type;
  int32 id;
  const char* name;
};
inline constexpr StandardResource kFileTypeResource{B_MIME_STRING_TYPE, 1, "file type"};
inline constexpr StandardResource kAppVersionResource{B_VERSION_INFO_TYPE, 1, "app version"};
inline constexpr StandardResource kLargeIconResource{B_LARGE_ICON_TYPE, 1, "large icon"};
inline constexpr StandardResource kMiniIconResource{B_MINI_ICON_TYPE, 1, "mini icon"};

std::vector<uint8> EncodeResources(const std::vector<ResourceItem>& items);

// B_BAD_VALUE when bytes are no resource section of this format, or when an
// entry reaches outside it; items is then left empty.
[[nodiscard]] status_t DecodeResources(const uint8* bytes, size_t length,
                                       std::vector<ResourceItem>* items);

// A version record in a B_VERSION_INFO_TYPE resource: the five numbers of a
// version_info as little-endian words, then its two texts; the resource
// holds one record per version_kind, the application's first.
inline constexpr size_t kVersionRecordSize = 5 * 4 + 64 + 256;

// The little-endian 32-bit word at bytes, as the section keeps its numbers.
inline uint32 LittleEndianWord(const uint8* bytes)
{
  return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}
