#pragma once

// The contract between the program and its monitor add-ons. The program and
// every add-on build from this one definition: each side has its own copy of
// the accessors and reads the other's object fields directly, and only
// GetValue runs in the add-on's code. The field order and types are fixed.

#include <cstdint>

// The version of this contract. An add-on says which version it was built
// against by exporting the int vantler_addon_api_version (the add-on kit
// does that for it); the program skips one built against a newer version
// than its own, and takes one without the symbol as version 1.
#define VANTLER_ADDON_API_VERSION 1

static_assert(sizeof(bool) == 1 && sizeof(float) == 4, "the record layout is fixed");

// One info an add-on offers. The texts are allocated by the add-on on the
// heap and stay readable for the rest of the process, after its image has
// been unloaded; nobody frees them.
struct InfoRecord {
  char* name;     // menu item and chart title
  char* category; // one submenu per category
  char* units;    // such as "%"
  bool hasTop;
  bool hasBottom;
  float top;      // full scale of a chart, in units
  float bottom;
  float defaultInterval;
};

// What an add-on's GetInfoClass returns: infoCount infos, addressed by the
// indexes 0 to infoCount - 1. Objects are handed out and never destroyed.
class MasterTarvoInfo {
public:
  // infoCount and infos are for the derived constructor to set.
  MasterTarvoInfo() = default;
  MasterTarvoInfo(const MasterTarvoInfo&) = delete;
  MasterTarvoInfo& operator=(const MasterTarvoInfo&) = delete;

  int NumberOfInfos() const;

  // These end the process with exit status 1, after a message on standard
  // output, for an index outside 0 to NumberOfInfos() - 1.
  char* Name(int index) const; // the stored text itself, not a copy
  char* Category(int index) const;
  char* Units(int index) const;
  bool HasTopValue(int index) const;
  bool HasBottomValue(int index) const;
  float TopValue(int index) const;
  float BottomValue(int index) const;
  float DefaultInterVal(int index) const;

  // False, after the same message, for an index out of range; the process goes on.
  bool InBounds(int index) const;

  // The current value of info index, in its units. Called with valid indexes
  // only, by one thread at a time.
  virtual float GetValue(int index) = 0;
  // After GetValue, so that GetValue keeps the first slot of the table. The
  // program never deletes an info object; tests do.
  virtual ~MasterTarvoInfo();

protected:
  // The check of the per-index accessors: ends the process for an index out of range.
  void CheckIndex(int index) const;

  std::int32_t infoCount = 0;
  InfoRecord* infos = nullptr; // infoCount records, owned by the derived class
};

// The factory every add-on exports under exactly this name: a new object
// from the ordinary allocator, which the caller owns.
extern "C" __attribute__((visibility("default"))) MasterTarvoInfo* GetInfoClass();

// The factory as found with get_image_symbol(..., B_SYMBOL_TYPE_TEXT, ...).
using InfoClassFactory = MasterTarvoInfo* (*)();
constexpr char InfoClassFactoryName[] = "GetInfoClass";

// The add-on's contract version as found with get_image_symbol(...,
// B_SYMBOL_TYPE_DATA, ...): a const int.
constexpr char AddOnApiVersionName[] = "vantler_addon_api_version";
