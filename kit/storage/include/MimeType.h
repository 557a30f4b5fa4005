#pragma once

// MIME types and what the system knows about them.

#include <string>

#include "StorageDefs.h"
#include "SupportDefs.h"

class BBitmap;

// A type "supertype/subtype", compared without regard to case.
class BMimeType {
public:
  BMimeType() = default;
  explicit BMimeType(const char* type);

  // B_BAD_VALUE for text that is no valid type; the type is then unset.
  [[nodiscard]] status_t SetTo(const char* type);
  void Unset();
  [[nodiscard]] status_t InitCheck() const { return status; }
  // nullptr when unset.
  const char* Type() const;
  // Two tokens of printable ASCII without spaces or the separators MIME
  // forbids, joined by one slash, shorter than 256 bytes.
  static bool IsValid(const char* type);

  // The type's 32 or 16 pixel icon, into a bitmap of that size in B_CMAP8
  // (or B_RGB32, B_RGBA32: converted). B_ENTRY_NOT_FOUND when the type has
  // no icon of that size, B_BAD_VALUE for a bitmap of another size or an
  // unknown size. Defined by the interface kit, which owns BBitmap:
  // whoever calls it links kit_interface.
  [[nodiscard]] status_t GetIcon(BBitmap* icon, icon_size which) const;

private:
  std::string type; // lower case
  status_t status = B_NO_INIT;
};
