#pragma once

// Anything in the file system that has a name: a file, a folder, a link.

#include "StorageDefs.h"
#include "SupportDefs.h"

struct entry_ref;

// Holds the node open from SetTo until Unset or deletion, so it stays the
// same node whatever happens to its name meanwhile. A final symbolic link is
// followed. A failed SetTo leaves the node unset.
class BNode {
public:
  BNode() = default;
  explicit BNode(const char* path);
  explicit BNode(const entry_ref* ref);
  BNode(const BNode&) = delete;
  BNode& operator=(const BNode&) = delete;
  virtual ~BNode();

  [[nodiscard]] status_t SetTo(const char* path);
  [[nodiscard]] status_t SetTo(const entry_ref* ref);
  void Unset();
  [[nodiscard]] status_t InitCheck() const { return status; }

  // The open descriptor, -1 when unset; the node keeps owning it.
  int Descriptor() const { return fd; }

protected:
  // Opens path with the open(2) flags; on failure the node is unset.
  status_t Open(const char* path, int flags);
  // Unsets the node with error as its InitCheck, and returns error.
  status_t Fail(status_t error);
  // The path of ref, for opening it.
  static status_t PathOf(const entry_ref* ref, char (&path)[B_PATH_NAME_LENGTH]);

private:
  int fd = -1;
  status_t status = B_NO_INIT;
};
