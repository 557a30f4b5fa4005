// The threads add-on: GetInfoClass is all it exports.

#include "ThreadsInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return NewInfo<ThreadsInfo>();
}
