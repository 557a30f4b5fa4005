// A fixture add-on whose object offers no info.

#include "FixtureInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return new FixtureInfo({});
}
