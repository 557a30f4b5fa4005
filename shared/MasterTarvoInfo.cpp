/*
 * Reads a table of info records that a derived class supplies. Each per-index accessor first calls
 * CheckIndex, which leaves the test and the message to InBounds and ends the process on failure,
 * so no record is read at a bad index.
 */
#include "MasterTarvoInfo.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char outOfBoundsMessage[] = "Error in MasterTarvoInfo: Out of bounds access\n";

} // namespace

// The first virtual function neither pure nor inline: under the Itanium C++ ABI the vtable is
// emitted where it is defined.
MasterTarvoInfo::~MasterTarvoInfo() = default;

int MasterTarvoInfo::NumberOfInfos() const
{
  return infoCount;
}

char* MasterTarvoInfo::Name(int index) const
{
  CheckIndex(index);
  return infos[index].name;
}

char* MasterTarvoInfo::Category(int index) const
{
  CheckIndex(index);
  return infos[index].category;
}

char* MasterTarvoInfo::Units(int index) const
{
  CheckIndex(index);
  return infos[index].units;
}

bool MasterTarvoInfo::HasTopValue(int index) const
{
  CheckIndex(index);
  return infos[index].hasTop;
}

bool MasterTarvoInfo::HasBottomValue(int index) const
{
  CheckIndex(index);
  return infos[index].hasBottom;
}

float MasterTarvoInfo::TopValue(int index) const
{
  CheckIndex(index);
  return infos[index].top;
}

float MasterTarvoInfo::BottomValue(int index) const
{
  CheckIndex(index);
  return infos[index].bottom;
}

float MasterTarvoInfo::DefaultInterVal(int index) const
{
  CheckIndex(index);
  return infos[index].defaultInterval;
}

bool MasterTarvoInfo::InBounds(int index) const
{
  // While infoCount is still 0 every index fails, so a null infos is not read.
  if (index >= 0 && index < infoCount)
    return true;
  std::fputs(outOfBoundsMessage, stdout);
  return false;
}

void MasterTarvoInfo::CheckIndex(int index) const
{
  if (InBounds(index))
    return;
  // Other threads may still run: end at once, without running static
  // destructors under them, but keep every line written so far.
  std::fflush(stdout);
  // _Exit need not flush stdio buffers itself, which is why the fflush must come first.
  std::_Exit(1);
}
