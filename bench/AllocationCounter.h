#pragma once

// A benchmark linked with AllocationCounter.cpp counts every allocation made
// through operator new, the add-ons' included: it replaces the global
// operator new and delete.

#include <cstdint>

// Allocations so far, from any thread.
std::int64_t AllocationCount();
