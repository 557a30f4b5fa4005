#pragma once

// Entries: a name in a folder, whether or not anything exists under it.

#include <string>
#include <sys/types.h>

#include "StorageDefs.h"
#include "SupportDefs.h"

class BPath;

// What identifies an entry: the folder that holds it, and its leaf name. The
// folder is kept as its device and inode, which are its identity, and as its
// resolved absolute path, which is how Linux reaches it again. The leaf is
// never resolved, so the ref of a symbolic link names the link. A ref is a
// plain value: it may be copied, compared and carried in a message, and it
// stays valid as long as the folder stays where it was.
struct entry_ref {
  entry_ref() = default;

  // Same folder (device and inode) and same name.
  bool operator==(const entry_ref& other) const;

  dev_t device = 0;                   // of the folder
  ino_t directory = 0;                // the folder's inode
  char name[B_FILE_NAME_LENGTH] = {}; // the leaf; empty when the ref names nothing

private:
  friend class BEntry;

  // The entry's absolute path, from the folder's path and the name.
  std::string Path() const;

  std::string folder; // resolved; empty for the root, whose name is "/"
};

// An entry given by a path or a ref. Nothing needs to exist under its name,
// but the folder that holds it must. A failed SetTo leaves the entry unset.
class BEntry {
public:
  BEntry() = default;
  explicit BEntry(const entry_ref* ref, bool traverse = false);
  explicit BEntry(const char* path, bool traverse = false);

  // Without traverse, an entry that is a symbolic link stays the link; with
  // it, the entry becomes the file the link leads to, and a link that leads
  // nowhere fails with B_ENTRY_NOT_FOUND (B_LINK_LIMIT for a loop).
  [[nodiscard]] status_t SetTo(const char* path, bool traverse = false);
  // Fails with B_ENTRY_NOT_FOUND when the ref's folder is no longer at the
  // path it had, and with B_BAD_VALUE for an empty name or one with a slash.
  [[nodiscard]] status_t SetTo(const entry_ref* ref, bool traverse = false);
  void Unset();
  [[nodiscard]] status_t InitCheck() const { return status; }

  // These look at the entry itself, never through a link; false when unset.
  bool Exists() const;
  bool IsFile() const;
  bool IsDirectory() const;
  bool IsSymLink() const;

  [[nodiscard]] status_t GetRef(entry_ref* ref) const;
  [[nodiscard]] status_t GetPath(BPath* path) const;
  // Sets parent, which may be this entry itself, to the folder that holds
  // this entry. The root has none: B_ENTRY_NOT_FOUND. On failure parent is
  // left unset.
  [[nodiscard]] status_t GetParent(BEntry* parent) const;
  // Copies the leaf name into buffer, which must hold B_FILE_NAME_LENGTH
  // bytes. An unset entry gives "" and B_NO_INIT.
  [[nodiscard]] status_t GetName(char* buffer) const;

private:
  // path is absolute and has no trailing slash; only its folder is resolved.
  status_t Assign(const std::string& path);
  // Leaves the entry unset with error as its InitCheck.
  status_t Fail(status_t error);
  bool Stat(mode_t type) const;

  entry_ref ref;
  status_t status = B_NO_INIT;
};

// The ref of the entry at path, without following a final symbolic link.
[[nodiscard]] status_t get_ref_for_path(const char* path, entry_ref* ref);
