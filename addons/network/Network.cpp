// The network add-on: GetInfoClass is all it exports.

#include "NetworkInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return NewInfo<NetworkInfo>();
}
