#pragma once

// An ordered list of untyped pointers. The list never owns its items.

#include <vector>

#include "SupportDefs.h"

class BList {
public:
  BList() = default;
  // Room for blockSize items before the list first grows.
  explicit BList(int32 blockSize) { items.reserve(blockSize > 0 ? static_cast<size_t>(blockSize) : 0); }

  // Appends; false only when the index is out of range.
  bool AddItem(void* item);
  bool AddItem(void* item, int32 index);
  // Removes the first occurrence; false when the item is not in the list.
  bool RemoveItem(void* item);
  // Returns the removed item, or null for an index out of range.
  void* RemoveItem(int32 index);
  void MakeEmpty() { items.clear(); }

  void* ItemAt(int32 index) const;
  void* FirstItem() const { return ItemAt(0); }
  void* LastItem() const { return ItemAt(CountItems() - 1); }
  int32 IndexOf(const void* item) const;
  bool HasItem(const void* item) const { return IndexOf(item) >= 0; }
  int32 CountItems() const { return static_cast<int32>(items.size()); }
  bool IsEmpty() const { return items.empty(); }

private:
  std::vector<void*> items;
};
