// Writes the resource section of a program or add-on file:
//   pack_resources OUTPUT TYPE [LARGE_ICON.png MINI_ICON.png]
// The file type, and for an application an empty version record and its
// 32 and 16 pixel icons in the kit's 8-bit colour map.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "InterfaceDefs.h"
#include "MimeType.h"
#include "PngImage.h"
#include "ResourceFormat.h"

namespace {

ResourceItem Item(const StandardResource& where, std::vector<uint8> data)
{
  return ResourceItem{where.type, where.id, where.name, std::move(data)};
}

bool IconItem(const StandardResource& where, const char* path, int32 size, ResourceItem* item)
{
  PngImage image;
  std::string whyNot;
  if (!LoadPng(path, &image, &whyNot)) {
    std::cerr << "pack_resources: " << whyNot << "\n";
    return false;
  }
  if (image.width != size || image.height != size) {
    std::cerr << "pack_resources: " << path << " is not " << size << " by " << size << "\n";
    return false;
  }
  std::vector<uint8> bits;
  for (uint32 pixel : image.pixels)
    bits.push_back(index_for_color(make_color(uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel),
                                              uint8(pixel >> 24))));
  *item = Item(where, std::move(bits));
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3 && argc != 5) {
    std::cerr << "usage: pack_resources OUTPUT TYPE [LARGE_ICON.png MINI_ICON.png]\n";
    return 2;
  }
  const std::string type = argv[2];
  if (!BMimeType::IsValid(type.c_str())) {
    std::cerr << "pack_resources: " << type << " is no MIME type\n";
    return 1;
  }
  // The type with its NUL, as a string resource.
  std::vector<ResourceItem> items{
    Item(kFileTypeResource, std::vector<uint8>(type.c_str(), type.c_str() + type.size() + 1))};
  if (argc == 5) {
    items.push_back(Item(kAppVersionResource, std::vector<uint8>(kVersionRecordSize, 0)));
    ResourceItem large, mini;
    if (!IconItem(kLargeIconResource, argv[3], B_LARGE_ICON, &large) ||
        !IconItem(kMiniIconResource, argv[4], B_MINI_ICON, &mini))
      return 1;
    items.push_back(std::move(large));
    items.push_back(std::move(mini));
  }
  const std::vector<uint8> section = EncodeResources(items);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(section.data()), std::streamsize(section.size()));
  if (!out.flush()) {
    std::cerr << "pack_resources: cannot write " << argv[1] << "\n";
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
