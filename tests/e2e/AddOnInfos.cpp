// What the program's scan finds in an add-on folder, for tests that drive
// the program through the menus built from it.
//
//   addon_infos FOLDER
//
// For each file of FOLDER, in the order the program lists them, that has a
// factory: "addon LEAF COUNT", then "info CATEGORY<TAB>NAME" for each of its
// infos. Files without a factory are left out, as the program leaves them.

#include <AddOnImage.h>
#include <MasterTarvoInfo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fputs("usage: addon_infos FOLDER\n", stderr);
    return 2;
  }
  std::vector<std::string> leaves;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    leaves.push_back(entry.path().filename().string());
  std::sort(leaves.begin(), leaves.end());
  // Kept to the end, as the program keeps its scan's objects, and never
  // destroyed: the leak check runs after static destructors.
  static auto* kept = new std::vector<MasterTarvoInfo*>;
  for (const std::string& leaf : leaves) {
    const std::string path = std::string(argv[1]) + "/" + leaf;
    const image_id image = load_add_on(path.c_str());
    void* factory = nullptr;
    if (image < 0 || get_image_symbol(image, InfoClassFactoryName, B_SYMBOL_TYPE_TEXT, &factory) != B_OK)
      continue;
    MasterTarvoInfo* info = reinterpret_cast<InfoClassFactory>(factory)();
    if (info == nullptr)
      continue;
    kept->push_back(info);
    std::printf("addon %s %d\n", leaf.c_str(), info->NumberOfInfos());
    for (int index = 0; index < info->NumberOfInfos(); ++index)
      std::printf("info %s\t%s\n", info->Category(index), info->Name(index));
  }
  return 0;
}
