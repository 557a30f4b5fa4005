// The disk add-on: GetInfoClass is all it exports.

#include "DiskInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return NewInfo<DiskInfo>();
}
