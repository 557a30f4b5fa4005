#pragma once

// The names an add-on has offered, kept from one run and one object to the
// next so that an info's index never changes: the program lists the infos of
// one object and later charts index i of another, made after devices may
// have come or gone. The list lives in $XDG_STATE_HOME/vantler/<add-on>.list
// (~/.local/state when XDG_STATE_HOME is unset), one name a line.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "NameText.h"

namespace NameList {

// Most names a list holds unless its add-on says otherwise. It only ever
// grows, so names that come once it is full are not offered; deleting the
// file starts it afresh.
constexpr size_t largestList = 256;

// The file that holds addOn's list; empty when there is no state folder.
std::string PathFor(const std::string& addOn);

// The names known from addOn's list in their order, then the live names it
// did not know, in the order given: known names keep their index, and a
// known name that is not live stays in its place. The grown list is written
// back atomically (a new file written, flushed to disk and renamed over the
// old one) under a lock, so two programs never lose each other's names.
// When the list cannot be read or written, the live names alone. Every
// name, live or listed, is offered as CleanName gives it; one that is empty
// then is never offered, and neither is a second copy of one. A list is
// named by its add-on, or by a name the add-on derives from what it lists
// (a leaf without '/'); largest bounds it.
std::vector<std::string> Merge(const std::string& addOn, const std::vector<std::string>& live,
                               size_t largest = largestList);

// A name Merge gives, with the live item of that name; item is null for a
// known name that is not live now.
template <typename Item>
struct Known {
  std::string name;
  const Item* item;
};

// Merge over the items found live, each named by its member name as read
// from the system: every name the list gives, with the first live item
// whose name cleans to it.
template <typename Item>
std::vector<Known<Item>> MergeItems(const std::string& addOn, const std::vector<Item>& live,
                                    std::string Item::*name, size_t largest = largestList)
{
  std::vector<std::string> names;
  std::unordered_map<std::string, const Item*> byName;
  for (const Item& item : live) {
    names.push_back(CleanName(item.*name));
    byName.emplace(names.back(), &item);
  }
  std::vector<Known<Item>> known;
  for (std::string& merged : Merge(addOn, names, largest)) {
    const auto found = byName.find(merged);
    known.push_back({std::move(merged), found != byName.end() ? found->second : nullptr});
  }
  return known;
}

// Renames the list from to the list to, under the same lock as Merge, when
// to has none yet and writtenFor says from's names are to's: so that a list
// kept under one name moves to a more precise one. False when nothing moved.
bool TakeOver(const std::string& from, const std::string& to,
              const std::function<bool(const std::vector<std::string>&)>& writtenFor);

} // namespace NameList
