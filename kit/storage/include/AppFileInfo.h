#pragma once

// What an application's program file says about it, from its resources.

#include "NodeInfo.h"
#include "SupportDefs.h"

class BFile;

// A version: numbers and two texts, NUL-terminated. An empty record has
// every number zero and both texts empty.
struct version_info {
  uint32 major;
  uint32 middle;
  uint32 minor;
  uint32 variety;
  uint32 internal;
  char short_info[64];
  char long_info[256];
};

enum version_kind {
  B_APP_VERSION_KIND = 0, // the application's own
  B_SYSTEM_VERSION_KIND = 1, // the suite it belongs to
};

class BAppFileInfo : public BNodeInfo {
public:
  BAppFileInfo() = default;
  explicit BAppFileInfo(BFile* file);

  [[nodiscard]] status_t SetTo(BFile* file);

  // The file type among the file's resources only.
  [[nodiscard]] status_t GetType(char* type) const override;
  // The record of that kind among the resources. B_ENTRY_NOT_FOUND when
  // there is none, B_BAD_VALUE for a null info or a damaged record.
  [[nodiscard]] status_t GetVersionInfo(version_info* info, version_kind kind) const;
};
