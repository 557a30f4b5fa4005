// The storage kit's icon getters that fill a BBitmap, defined here since
// this kit owns BBitmap; the storage kit finds the pixels.

#include <vector>

#include "Bitmap.h"
#include "BitmapSurface.h"
#include "FileTypeIcons.h"
#include "MimeType.h"
#include "NodeInfo.h"
#include "Resources.h"
#include "ServerPort.h"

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

// bits are which by which B_CMAP8 pixels; a bitmap made for a scaled screen
// takes each of its pixels from the one under its centre.
void CopyIcon(const std::vector<uint8>& bits, icon_size which, BBitmap* icon)
{
  const float scale = icon->Scale();
  if (scale == 1) {
    icon->SetBits(bits.data(), static_cast<int32>(bits.size()), 0, B_CMAP8);
    return;
  }
  const auto side = static_cast<int32>(DeviceSide(which, scale));
  const int32 row = BitmapSurface::RowBytes(B_CMAP8, side);
  std::vector<uint8> enlarged(static_cast<std::size_t>(row) * side);
  for (int32 y = 0; y < side; ++y)
    for (int32 x = 0; x < side; ++x)
      enlarged[static_cast<std::size_t>(y) * row + x] =
        bits[static_cast<std::size_t>(SourcePixel(y, scale, which)) * which +
             SourcePixel(x, scale, which)];
  icon->SetBits(enlarged.data(), static_cast<int32>(enlarged.size()), 0, B_CMAP8);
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
  CopyIcon(bits, which, icon);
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
  CopyIcon(bits, which, icon);
  return B_OK;
}
