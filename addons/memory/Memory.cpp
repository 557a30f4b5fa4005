// The memory add-on: GetInfoClass is all it exports.

#include "MemoryInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return NewInfo<MemoryInfo>();
}
