#pragma once

// What a node says about itself: its type and its icons.

#include <vector>

#include "MimeType.h"
#include "SupportDefs.h"

class BBitmap;
class BNode;
class BResources;

// Reads through the node it is given, which must stay open while the info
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

  // Copies the node's type into type, which must hold B_MIME_TYPE_LENGTH
  // bytes: the type set on the node (its user.mime_type attribute), or else
  // the file type among its resources. B_ENTRY_NOT_FOUND when it has
  // neither.
  [[nodiscard]] virtual status_t GetType(char* type) const;
  // Sets the node's type: its user.mime_type attribute, the type's text
  // without a NUL, as the desktop's tools read it. B_BAD_VALUE for text
  // that is no MIME type; B_UNSUPPORTED where the file system keeps no
  // user attributes.
  [[nodiscard]] virtual status_t SetType(const char* type);

  // The icon among the node's resources, as BMimeType::GetIcon gives one;
  // defined by the interface kit, like it.
  [[nodiscard]] status_t GetIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;

protected:
  // The node's resources; an error when it has none that can be read.
  status_t ReadResources(BResources* resources) const;
  // The type recorded among the resources.
  status_t GetResourceType(char* type) const;

private:
  friend class BMimeType; // finds applications' icons the same way
  // The icon's B_CMAP8 pixels from resources, which * which bytes.
  static status_t LoadIcon(const BResources& resources, icon_size which,
                           std::vector<uint8>* bits);

  BNode* node = nullptr;
  status_t status = B_NO_INIT;
};
