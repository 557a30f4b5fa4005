// A fixture add-on whose factory gives no object, as one does that has run
// out of memory.

#include <MasterTarvoInfo.h>

MasterTarvoInfo* GetInfoClass()
{
  return nullptr;
}
