/*
 * Reads an application's type and version out of the resources in its program file. GetVersionInfo
 * loads the resources anew at each call, through the node given to SetTo, so no version data is
 * kept between calls.
 */
#include "AppFileInfo.h"

#include <cstring>

#include "File.h"
#include "ResourceFormat.h"
#include "Resources.h"

BAppFileInfo::BAppFileInfo(BFile* file) { (void)SetTo(file); }

status_t BAppFileInfo::SetTo(BFile* file) { return BNodeInfo::SetTo(file); }

// Goes straight to the resource: a type attribute set on the file, which BNodeInfo::GetType would
// prefer, has no say here.
status_t BAppFileInfo::GetType(char* type) const
{
  if (type == nullptr)
    return B_BAD_VALUE;
  return GetResourceType(type);
}

status_t BAppFileInfo::GetVersionInfo(version_info* info, version_kind kind) const
{
  if (info == nullptr || (kind != B_APP_VERSION_KIND && kind != B_SYSTEM_VERSION_KIND))
    return B_BAD_VALUE;
  BResources resources;
  if (status_t error = ReadResources(&resources); error != B_OK)
    return error == B_BAD_TYPE ? B_ENTRY_NOT_FOUND : error;
  size_t length = 0;
  const void* data =
    resources.LoadResource(kAppVersionResource.type, kAppVersionResource.id, &length);
  if (data == nullptr)
    return B_ENTRY_NOT_FOUND;
  if (length % kVersionRecordSize != 0)
    return B_BAD_VALUE;
  // kind serves as the record's index, so a resource of a single record answers index 0 and has no
  // entry for index 1.
  if (length / kVersionRecordSize <= size_t(kind))
    return B_ENTRY_NOT_FOUND;

  const uint8* record = static_cast<const uint8*>(data) + kVersionRecordSize * size_t(kind);
  version_info read{};
  uint32* numbers[] = {&read.major, &read.middle, &read.minor, &read.variety, &read.internal};
  for (int i = 0; i < 5; ++i)
    *numbers[i] = LittleEndianWord(record + 4 * i);
  // The texts follow the five 4-byte numbers, so they begin at 5 * 4 = 20.
  std::memcpy(read.short_info, record + 20, sizeof read.short_info);
  std::memcpy(read.long_info, record + 20 + sizeof read.short_info, sizeof read.long_info);
  // The texts are NUL-terminated whatever the file holds.
  read.short_info[sizeof read.short_info - 1] = '\0';
  read.long_info[sizeof read.long_info - 1] = '\0';
  *info = read;
  return B_OK;
}
