// The fleet add-on: GetInfoClass is all it exports.

#include <AddOnInfo.h>

#include "FleetInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return NewInfo<FleetInfo>();
}
