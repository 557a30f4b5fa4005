// The storage kit's icon getters that fill a BBitmap, defined here since
// this kit owns BBitmap; the storage kit finds the pixels.

#include <vector>

#include "Bitmap.h"
#include "FileTypeIcons.h"
#include "MimeType.h"
#include "NodeInfo.h"
#include "Resources.h"

namespace {

// The bitmap must be which by which pixels, in a colour space SetBits can
// convert the B_CMAP8 pixels to.
status_t CheckIconBitmap(const BBitmap* icon, icon_size which)
{
  if (icon == nullptr || !icon->IsValid())
    return B_BAD_VALUE;
  const BRect bounds = icon->Bounds();
  if (bounds.IntegerWidth() + 1 != which || bounds.IntegerHeight() + 1 != which)
    return B_BAD_VALUE;
  const color_space space = icon->ColorSpace();
  return space == B_CMAP8 || space == B_RGB32 || space == B_RGBA32 ? B_OK : B_BAD_VALUE;
}

void CopyIcon(const std::vector<uint8>& bits, BBitmap* icon)
{
  icon->SetBits(bits.data(), static_cast<int32>(bits.size()), 0, B_CMAP8);
}

} // namespace

status_t BNodeInfo::GetIcon(BBitmap* icon, icon_size which) const
{
  if (which != B_LARGE_ICON && which != B_MINI_ICON)
    return B_BAD_VALUE;
  if (status_t error = CheckIconBitmap(icon, which); error != B_OK)
    return error;
  BResources resources;
  if (status_t error = ReadResources(&resources); error != B_OK)
    return error == B_BAD_TYPE ? B_ENTRY_NOT_FOUND : error;
  std::vector<uint8> bits;
  if (status_t error = LoadIcon(resources, which, &bits); error != B_OK)
    return error;
  CopyIcon(bits, icon);
  return B_OK;
}

status_t BMimeType::GetIcon(BBitmap* icon, icon_size which) const
{
  if (which != B_LARGE_ICON && which != B_MINI_ICON)
    return B_BAD_VALUE;
  if (status_t error = CheckIconBitmap(icon, which); error != B_OK)
    return error;
  std::vector<uint8> bits;
  if (status_t error = LoadIcon(which, &bits); error != B_OK) {
    // No program of ours: the desktop's icon of the type, or the kit's own.
    if (error == B_ENTRY_NOT_FOUND && status == B_OK)
      return GetFileTypeIcon(type.c_str(), icon);
    return error;
  }
  CopyIcon(bits, icon);
  return B_OK;
}
