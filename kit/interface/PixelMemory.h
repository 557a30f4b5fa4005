#pragma once

// Memory for pixels: zeroed pages mapped for the object's life and given
// back to the system as soon as it goes, so that frames and bitmaps made
// again and again at new sizes (a window resized, charts laid out) leave no
// memory behind in the allocator. A File is a memory file the display can
// map too, when the system has one; otherwise the pages are private.

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <utility>

#include "SupportDefs.h"

class PixelMemory {
public:
  enum class Kind { Private, File };

  PixelMemory() = default;
  // size bytes; Pixels() is null when the system has no memory for them.
  PixelMemory(std::size_t size, Kind kind) : size(size)
  {
    if (size == 0)
      return;
    void* mapped = MAP_FAILED;
    if (kind == Kind::File) {
      file = memfd_create("pixels", MFD_CLOEXEC);
      if (file >= 0 && ftruncate(file, static_cast<off_t>(size)) == 0)
        mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
      if (mapped == MAP_FAILED)
        Forget();
    }
    if (mapped == MAP_FAILED)
      mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
      return;
    pixels = static_cast<uint8*>(mapped);
    static std::atomic<uint64> lastId{0};
    id = ++lastId;
  }
  PixelMemory(PixelMemory&& other) noexcept { *this = std::move(other); }
  PixelMemory& operator=(PixelMemory&& other) noexcept
  {
    if (this != &other) {
      Release();
      pixels = std::exchange(other.pixels, nullptr);
      size = std::exchange(other.size, 0);
      file = std::exchange(other.file, -1);
      id = std::exchange(other.id, 0);
    }
    return *this;
  }
  ~PixelMemory() { Release(); }

  uint8* Pixels() const { return pixels; }
  // The memory file, -1 for private pages.
  int File() const { return file; }
  // Names the memory: another allocation, another id, never 0 for memory
  // that exists.
  uint64 Id() const { return id; }

private:
  void Release()
  {
    if (pixels != nullptr)
      munmap(pixels, size);
    pixels = nullptr;
    id = 0;
    Forget();
  }
  void Forget()
  {
    if (file >= 0)
      close(file);
    file = -1;
  }

  uint8* pixels = nullptr;
  std::size_t size = 0;
  int file = -1;
  uint64 id = 0;
};
