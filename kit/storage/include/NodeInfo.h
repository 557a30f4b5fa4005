#pragma once

// What a node says about itself: its type.

#include "SupportDefs.h"

class BNode;

// Works through the node it is given, which must stay open while the info
// is used; the info does not own it.
class BNodeInfo {
public:
  BNodeInfo() = default;
  explicit BNodeInfo(BNode* node);
  BNodeInfo(const BNodeInfo&) = delete;
  BNodeInfo& operator=(const BNodeInfo&) = delete;
  virtual ~BNodeInfo() = default;

  // B_BAD_VALUE for a null or unset node.
  [[nodiscard]] status_t SetTo(BNode* node);
  [[nodiscard]] status_t InitCheck() const { return status; }

  // Sets the node's type: its user.mime_type attribute, the type's text
  // without a NUL, as the desktop's tools read it. B_BAD_VALUE for text
  // that is no MIME type; B_UNSUPPORTED where the file system keeps no
  // user attributes.
  [[nodiscard]] virtual status_t SetType(const char* type);

private:
  BNode* node = nullptr;
  status_t status = B_NO_INIT;
};
