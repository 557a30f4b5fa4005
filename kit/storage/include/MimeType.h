#pragma once

// MIME types and what the system knows about them.

#include <string>
#include <vector>

#include "StorageDefs.h"
#include "SupportDefs.h"

class BBitmap;
struct entry_ref;

// Room for a MIME type string such as an application signature, terminating
// NUL included.
inline constexpr int32 B_MIME_TYPE_LENGTH = 256;

// A type "supertype/subtype", compared without regard to case. An
// application's signature is the type of that application.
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
  bool IsValid() const { return status == B_OK; }
  // Two tokens of printable ASCII without spaces or the separators MIME
  // forbids, joined by one slash, shorter than B_MIME_TYPE_LENGTH.
  static bool IsValid(const char* type);

  // Where the application whose signature this type is lives. The running
  // application records its own program file when it starts; the record
  // lasts as long as the process. B_ENTRY_NOT_FOUND when there is none.
  [[nodiscard]] status_t SetAppHint(const entry_ref* ref);
  [[nodiscard]] status_t GetAppHint(entry_ref* ref) const;

  // The type's 32 or 16 pixel icon, into a bitmap of that size in B_CMAP8
  // (or B_RGB32, B_RGBA32: converted). For an application's signature these
  // are the icons in the resources of its program file. B_ENTRY_NOT_FOUND
  // when the type has no icon of that size, B_BAD_VALUE for a bitmap of
  // another size or an unknown size. Defined by the interface kit, which owns
  // BBitmap: whoever calls it links kit_interface.
  [[nodiscard]] status_t GetIcon(BBitmap* icon, icon_size which) const;

private:
  // The icon's B_CMAP8 pixels, which * which bytes.
  status_t LoadIcon(icon_size which, std::vector<uint8>* bits) const;

  std::string type; // lower case
  status_t status = B_NO_INIT;
};
