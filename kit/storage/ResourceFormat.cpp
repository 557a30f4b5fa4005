/*
 * Converts resource items to and from the flat bytes of a resource section. Encoding reserves the
 * header and the whole index first, then appends each item's name and data and fills in its index
 * entry on the way. Decoding treats its input as possibly damaged: it checks the header, the item
 * count and each entry's ranges before copying anything out of them.
 */
#include "ResourceFormat.h"

#include <cstring>

namespace {

constexpr uint8 kMagic[4] = {'R', 'S', 'R', 'C'};
constexpr uint32 kFormat = 1;
constexpr size_t kHeaderSize = 12;
constexpr size_t kEntrySize = 24;

// Overwrites four bytes that must already exist, lowest first: 0x0102 is stored as 02 01 00 00.
void Put(std::vector<uint8>& out, size_t at, uint32 value)
{
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8>(value >> (8 * i));
}

uint32 Get(const uint8* bytes, size_t at) { return LittleEndianWord(bytes + at); }

// Whether [offset, offset + length) lies inside a section of size bytes.
bool Inside(uint32 offset, uint32 length, size_t size)
{
  // Subtracting avoids a 32-bit sum that could wrap: 0xFFFFFFF0 + 0x20 would give 0x10. The first
  // test keeps size - offset from wrapping in turn.
  return offset <= size && length <= size - offset;
}

} // namespace

std::vector<uint8> EncodeResources(const std::vector<ResourceItem>& items)
{
  std::vector<uint8> out(kHeaderSize + kEntrySize * items.size());
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  Put(out, 4, kFormat);
  Put(out, 8, static_cast<uint32>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    const ResourceItem& item = items[i];
    const size_t entry = kHeaderSize + kEntrySize * i;
    Put(out, entry, item.type);
    Put(out, entry + 4, static_cast<uint32>(item.id));
    // The current size is where the insert below puts the name. For a single item named "icon"
    // with 3 data bytes, the name lands at 12 + 24 = 36, the data at 40, and the section ends at
    // 43.
    Put(out, entry + 8, static_cast<uint32>(out.size()));
    Put(out, entry + 12, static_cast<uint32>(item.name.size()));
    out.insert(out.end(), item.name.begin(), item.name.end());
    Put(out, entry + 16, static_cast<uint32>(out.size()));
    Put(out, entry + 20, static_cast<uint32>(item.data.size()));
    out.insert(out.end(), item.data.begin(), item.data.end());
  }
  return out;
}

status_t DecodeResources(const uint8* bytes, size_t length, std::vector<ResourceItem>* items)
{
  items->clear();
  // The length test comes first, so that the magic and the header words are read only when they
  // are there.
  if (length < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
      Get(bytes, 4) != kFormat)
    return B_BAD_VALUE;
  const uint32 count = Get(bytes, 8);
  // Bounds count before it sizes an allocation; 60 bytes leave room for (60 - 12) / 24 = 2
  // entries.
  if (count > (length - kHeaderSize) / kEntrySize)
    return B_BAD_VALUE;
  // Filled apart from items, so a bad entry halfway through leaves the caller's list empty, not
  // partial.
  std::vector<ResourceItem> found(count);
  for (uint32 i = 0; i < count; ++i) {
    const size_t entry = kHeaderSize + kEntrySize * i;
    const uint32 nameOffset = Get(bytes, entry + 8), nameLength = Get(bytes, entry + 12);
    const uint32 dataOffset = Get(bytes, entry + 16), dataLength = Get(bytes, entry + 20);
    if (!Inside(nameOffset, nameLength, length) || !Inside(dataOffset, dataLength, length))
      return B_BAD_VALUE;
    ResourceItem& item = found[i];
    item.type = Get(bytes, entry);
    item.id = static_cast<int32>(Get(bytes, entry + 4));
    item.name.assign(reinterpret_cast<const char*>(bytes) + nameOffset, nameLength);
    // A name is text: one with a NUL in it could not be asked for.
    if (item.name.find('\0') != std::string::npos)
      return B_BAD_VALUE;
    item.data.assign(bytes + dataOffset, bytes + dataOffset + dataLength);
  }
  *items = std::move(found);
  return B_OK;
}
