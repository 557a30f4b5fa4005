// A fixture add-on whose one info is named like another add-on's category
// and falls into the category of a third.

#include "FixtureInfo.h"

MasterTarvoInfo* GetInfoClass()
{
  return new FixtureInfo({{"Greek", "Fixture"}});
}
