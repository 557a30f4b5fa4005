// The example add-on: GetInfoClass is all it exports.

#include "ExampleInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return NewInfo<ExampleInfo>();
}
