/*
 * Keeps an ordered list of untyped pointers, whose positions close up after a removal. Only the
 * pointers are stored and compared; removing one does not free what it points to.
 */
#include "List.h"

#include <algorithm>

bool BList::AddItem(void* item)
{
  items.push_back(item);
  return true;
}

bool BList::AddItem(void* item, int32 index)
{
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > CountItems())
    return false;
  items.insert(items.begin() + index, item);
  return true;
}

bool BList::RemoveItem(void* item)
{
  // Only the first occurrence of a repeated pointer goes.
  int32 index = IndexOf(item);
  if (index < 0)
    return false;
  items.erase(items.begin() + index);
  return true;
}

void* BList::RemoveItem(int32 index)
{
  if (index < 0 || index >= CountItems())
    return nullptr;
  void* item = items[static_cast<size_t>(index)];
  items.erase(items.begin() + index);
  return item;
}

void* BList::ItemAt(int32 index) const
{
  // A stored null looks the same to the caller as a bad index.
  if (index < 0 || index >= CountItems())
    return nullptr;
  return items[static_cast<size_t>(index)];
}

int32 BList::IndexOf(const void* item) const
{
  auto found = std::find(items.begin(), items.end(), item);
  return found == items.end() ? -1 : static_cast<int32>(found - items.begin());
}
