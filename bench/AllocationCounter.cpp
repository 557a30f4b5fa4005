/*
 * The operator new forms here take their blocks from malloc through Allocate, which bumps one
 * shared atomic counter; the deletes return them with free.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> allocations = 0;

void* Allocate(std::size_t size)
{
  // Counted before malloc runs, so a failed request counts too.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which operator new would turn into bad_alloc.
  return std::malloc(size == 0 ? 1 : size);
}

} // namespace

std::int64_t AllocationCount()
{
  return allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
  if (void* block = Allocate(size))
    return block;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
  return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  return Allocate(size);
}

void operator delete(void* block) noexcept
{
  std::free(block);
}

void operator delete[](void* block) noexcept
{
  std::free(block);
}

// The size goes unused, since free needs only the pointer.
void operator delete(void* block, std::size_t) noexcept
{
  std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
  std::free(block);
}
