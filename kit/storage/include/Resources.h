#pragma once

// The resources a file carries inside itself: typed, numbered and named
// items of data, such as the file's type and its icons. A program and its
// add-ons keep them in an ELF section that the build links in, so they go
// wherever the file is copied.

#include <vector>

#include "SupportDefs.h"

class BFile;
struct ResourceItem;

// Types of the standard resources.
enum : type_code {
  B_VERSION_INFO_TYPE = 'APPV',
  B_LARGE_ICON_TYPE = 'ICON',
  B_MINI_ICON_TYPE = 'MICN',
};

// The resources are read once, by SetTo; the file may be closed afterwards.
// The data LoadResource gives stays valid until the next SetTo or Unset.
class BResources {
public:
  BResources();
  explicit BResources(const BFile* file);
  BResources(const BResources&) = delete;
  BResources& operator=(const BResources&) = delete;
  ~BResources();

  // A readable file: an ELF file without resources has none (B_OK);
  // B_BAD_TYPE for a file that is no ELF file, and B_BAD_VALUE for one whose
  // headers or resources are damaged, which then count as none.
  [[nodiscard]] status_t SetTo(const BFile* file);
  void Unset();
  [[nodiscard]] status_t InitCheck() const { return status; }

  int32 CountResources() const;
  // The item at index, as the file lists them; false past the last. Any
  // pointer may be null.
  bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                       size_t* length) const;
  bool HasResource(type_code type, int32 id) const;
  bool HasResource(type_code type, const char* name) const;
  // The data of the item, and its length in length when that is given;
  // null when there is none. A resource may be empty: its data is then a
  // valid pointer to nothing.
  const void* LoadResource(type_code type, int32 id, size_t* length) const;
  const void* LoadResource(type_code type, const char* name, size_t* length) const;

private:
  friend class BNodeInfo; // reads the resources of any node it is given

  // Reads through a descriptor open for reading.
  status_t SetTo(int fd);
  const ResourceItem* Find(type_code type, int32 id) const;
  const ResourceItem* Find(type_code type, const char* name) const;
  static const void* Data(const ResourceItem* item, size_t* length);

  std::vector<ResourceItem> items;
  status_t status = B_NO_INIT;
};
