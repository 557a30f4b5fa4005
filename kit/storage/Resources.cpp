/*
 * Loads a file's resource section into memory and answers lookups from that copy. Both SetTo
 * overloads start by unsetting, and the one taking a file ends in the one taking a descriptor,
 * which reads the section and decodes it into items. The lookups scan items in order and hand out
 * pointers into it, so replacing or clearing items invalidates them.
 */
#include "Resources.h"

#include <cstring>

#include "ElfSection.h"
#include "File.h"
#include "ResourceFormat.h"

namespace {

// More than any icon set needs; a bigger section is taken for damage.
constexpr size_t kSectionLimit = 16 << 20;

} // namespace

BResources::BResources() = default;

// The result is dropped here because status keeps it for InitCheck.
BResources::BResources(const BFile* file) { (void)SetTo(file); }

// Defined here because destroying items needs the complete ResourceItem, which the class's header
// only declares.
BResources::~BResources() = default;

status_t BResources::SetTo(const BFile* file)
{
  Unset();
  if (file == nullptr)
    return status = B_BAD_VALUE;
  // A file that failed to open passes on its own error; one that is open but not for reading gives
  // B_PERMISSION_DENIED.
  if (!file->IsReadable())
    return status = file->InitCheck() != B_OK ? file->InitCheck() : B_PERMISSION_DENIED;
  return SetTo(file->Descriptor());
}

status_t BResources::SetTo(int fd)
{
  Unset();
  std::vector<uint8> section;
  bool found = false;
  if (status_t error = ReadElfSection(fd, kResourceSection, kSectionLimit, &section, &found);
      error != B_OK)
    return status = error;
  // Having no section is a success with zero items, unlike a section that fails to decode.
  if (!found)
    return status = B_OK;
  return status = DecodeResources(section.data(), section.size(), &items);
}

void BResources::Unset()
{
  items.clear();
  status = B_NO_INIT;
}

int32 BResources::CountResources() const { return static_cast<int32>(items.size()); }

bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                                 size_t* length) const
{
  if (index < 0 || static_cast<size_t>(index) >= items.size())
    return false;
  const ResourceItem& item = items[index];
  if (type != nullptr)
    *type = item.type;
  if (id != nullptr)
    *id = item.id;
  if (name != nullptr)
    *name = item.name.c_str();
  if (length != nullptr)
    *length = item.data.size();
  return true;
}

bool BResources::HasResource(type_code type, int32 id) const { return Find(type, id) != nullptr; }

bool BResources::HasResource(type_code type, const char* name) const
{
  return Find(type, name) != nullptr;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* length) const
{
  return Data(Find(type, id), length);
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* length) const
{
  return Data(Find(type, name), length);
}

const void* BResources::Data(const ResourceItem* item, size_t* length)
{
  // An empty vector's data() may be null, which callers would take for a missing item, so an empty
  // resource points at this static byte instead.
  static constexpr uint8 kNothing = 0;
  if (item == nullptr)
    return nullptr;
  // Reached only for an item that exists; when there is none, length keeps its old value.
  if (length != nullptr)
    *length = item->data.size();
  return item->data.empty() ? &kNothing : item->data.data();
}

const ResourceItem* BResources::Find(type_code type, int32 id) const
{
  // If two items share a type and id, the first in the file's order wins.
  for (const ResourceItem& item : items)
    if (item.type == type && item.id == id)
      return &item;
  return nullptr;
}

const ResourceItem* BResources::Find(type_code type, const char* name) const
{
  // Comparing a std::string with a null pointer is undefined, so a null name has to stop here.
  if (name == nullptr)
    return nullptr;
  for (const ResourceItem& item : items)
    if (item.type == type && item.name == name)
      return &item;
  return nullptr;
}
