#include "AddOnImage.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ImageCloser {
  void operator()(void* handle) const { dlclose(handle); }
};
using ImageHandle = std::unique_ptr<void, ImageCloser>;

struct LoadedImages {
  std::mutex lock; // guards images and lastId
  std::map<image_id, ImageHandle> images;
  image_id lastId = 0;
};

LoadedImages& Loaded()
{
  // Never destroyed: a window thread may still run an add-on's code while
  // the process ends, so no image is unloaded behind it.
  static LoadedImages& loaded = *new LoadedImages;
  return loaded;
}

// The folder of the program file, ending in a slash; empty when unknown.
std::string ProgramFolder()
{
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
    return {};
  const std::string program(path, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

// Whether address is a symbol of symbolType that the image itself defines:
// dlsym searches the libraries the image depends on as well.
bool IsOwnSymbol(void* handle, void* address, int32 symbolType)
{
  link_map* image = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &image) != 0)
    return false;
  Dl_info where;
  link_map* owner = nullptr;
  if (dladdr1(address, &where, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0
      || owner != image)
    return false;
  ElfW(Sym)* symbol = nullptr;
  if (dladdr1(address, &where, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) == 0
      || symbol == nullptr)
    return false;
  const unsigned type = ELF64_ST_TYPE(symbol->st_info); // the same for 32-bit ELF
  if (symbolType == B_SYMBOL_TYPE_TEXT)
    return type == STT_FUNC || type == STT_GNU_IFUNC;
  return type == STT_OBJECT || type == STT_COMMON;
}

// The reason for the calling thread's last failed load.
thread_local std::string lastLoadError;

image_id Failed(image_id status, const char* why = nullptr)
{
  lastLoadError = why != nullptr ? why : strstatus(status);
  return status;
}

} // namespace

image_id load_add_on(const char* path)
{
  if (path == nullptr || path[0] == '\0')
    return Failed(B_BAD_VALUE);
  std::string file = path;
  if (std::strchr(path, '/') == nullptr) {
    const std::string folder = ProgramFolder();
    if (folder.empty())
      return Failed(B_ENTRY_NOT_FOUND);
    file = folder + "add-ons/" + path;
  }

  struct stat node;
  if (stat(file.c_str(), &node) != 0)
    return Failed(status_from_errno(errno));
  if (S_ISDIR(node.st_mode))
    return Failed(B_IS_A_DIRECTORY);
  // Opening a pipe or a device can block or have effects: only plain files.
  if (!S_ISREG(node.st_mode))
    return Failed(B_BAD_VALUE, "not a regular file");

  ImageHandle handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (handle == nullptr)
    return Failed(B_NOT_AN_EXECUTABLE, dlerror());
  {
    LoadedImages& loaded = Loaded();
    std::scoped_lock lock(loaded.lock);
    if (loaded.lastId < INT32_MAX) {
      const image_id image = ++loaded.lastId;
      loaded.images.emplace(image, std::move(handle));
      return image;
    }
  }
  // Out of ids. The image is closed here, outside the lock, since its
  // destructors may load add-ons themselves.
  return Failed(B_NO_MEMORY);
}

const char* load_add_on_error()
{
  return lastLoadError.c_str();
}

status_t unload_add_on(image_id image)
{
  ImageHandle handle;
  {
    LoadedImages& loaded = Loaded();
    std::scoped_lock lock(loaded.lock);
    const auto found = loaded.images.find(image);
    if (found == loaded.images.end())
      return B_BAD_IMAGE_ID;
    handle = std::move(found->second);
    loaded.images.erase(found);
  }
  // Outside the lock: the image's destructors run now.
  return dlclose(handle.release()) == 0 ? B_OK : B_ERROR;
}

status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** location)
{
  if (name == nullptr || location == nullptr
      || (symbolType != B_SYMBOL_TYPE_TEXT && symbolType != B_SYMBOL_TYPE_DATA))
    return B_BAD_VALUE;
  LoadedImages& loaded = Loaded();
  // Held while searching, so that no other thread unloads the image meanwhile.
  std::scoped_lock lock(loaded.lock);
  const auto found = loaded.images.find(image);
  if (found == loaded.images.end())
    return B_BAD_IMAGE_ID;
  void* address = dlsym(found->second.get(), name);
  if (address == nullptr || !IsOwnSymbol(found->second.get(), address, symbolType))
    return B_MISSING_SYMBOL;
  *location = address;
  return B_OK;
}
