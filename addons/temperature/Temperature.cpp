// The temperature add-on: GetInfoClass is all it exports.

#include "TemperatureInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return NewInfo<TemperatureInfo>();
}
