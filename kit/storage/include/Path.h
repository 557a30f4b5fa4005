#pragma once

// An absolute path held as text.

#include <string>

#include "SupportDefs.h"

class BEntry;

// Kept as written unless normalising is asked for: "." and ".." stay, and
// only trailing slashes are dropped. A relative path is taken from the
// current folder. Normalising resolves every component but the last, as an
// entry does, so the folder holding the last one must exist. A failed call
// leaves the path unset, so that nothing goes on to use a path other than
// the one meant.
class BPath {
public:
  BPath() = default;
  explicit BPath(const BEntry* entry);
  explicit BPath(const char* dir, const char* leaf = nullptr, bool normalize = false);

  [[nodiscard]] status_t SetTo(const BEntry* entry);
  // leaf, when given, must be a non-empty relative path.
  [[nodiscard]] status_t SetTo(const char* dir, const char* leaf = nullptr,
                               bool normalize = false);
  // Adds a relative path below this one; an absolute or empty one is refused
  // with B_BAD_VALUE. "/usr/bin" and "./add-ons" give "/usr/bin/./add-ons".
  [[nodiscard]] status_t Append(const char* relative, bool normalize = false);
  void Unset();
  [[nodiscard]] status_t InitCheck() const { return status; }

  // nullptr when unset.
  const char* Path() const;
  // The last component: "" for the root, nullptr when unset.
  const char* Leaf() const;
  // The path without its last component; parent may be this path itself.
  // A last component of "." or ".." is first resolved, since cutting it off
  // would not give the folder above. The root has none: B_ENTRY_NOT_FOUND.
  [[nodiscard]] status_t GetParent(BPath* parent) const;

private:
  status_t Assign(std::string candidate, bool normalize);
  // Leaves the path unset with error as its InitCheck.
  status_t Fail(status_t error);

  std::string path;
  status_t status = B_NO_INIT;
};
