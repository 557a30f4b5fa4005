#pragma once

// The listing of a folder.

#include <string>
#include <vector>

#include "SupportDefs.h"

class BEntry;

// Entries come without "." and "..", in byte-wise name order, so that what is
// built from a listing (menus) is the same from run to run. The listing is a
// snapshot taken by SetTo and again by Rewind.
class BDirectory {
public:
  BDirectory() = default;
  explicit BDirectory(const char* path);

  // A final symbolic link is followed. A missing or unreadable folder, or a
  // path that is not a folder, fails here and then in every GetNextEntry.
  [[nodiscard]] status_t SetTo(const char* path);
  void Unset();
  [[nodiscard]] status_t InitCheck() const { return status; }

  // Sets entry to the next entry of the listing: B_ENTRY_NOT_FOUND after the
  // last, the InitCheck failure on an unusable folder, and entry is then
  // unset. With traverse, an entry that is a symbolic link becomes what it
  // leads to, and one that leads nowhere is skipped.
  [[nodiscard]] status_t GetNextEntry(BEntry* entry, bool traverse = false);
  // Reads the folder again and starts over from its first entry.
  [[nodiscard]] status_t Rewind();
  // Entries in the current snapshot; 0 when unusable.
  int32 CountEntries() const;

private:
  status_t ReadListing();

  std::string folder; // resolved path of the folder; empty when unset
  std::vector<std::string> names;
  size_t next = 0;
  status_t status = B_NO_INIT;
};
