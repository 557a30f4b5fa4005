// The processor usage add-on: GetInfoClass is all it exports.

#include <new>

#include "ATarvoInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  // Out of memory: the object's storage is released and the caller gets no
  // object rather than an exception across the library's edge.
  try {
    return new ATarvoInfo();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
