/*
 * Keeps samples in a flat array that first fills from slot 0 and then wraps, with current marking
 * the newest slot. Until the array is full, current equals count - 1; afterwards count stays at
 * capacity and only current moves. Reads by age count back from current, and a bad index or
 * capacity ends the program instead of returning.
 */
#include "CircArray.h"

#include <cstdlib>
#include <iostream>
#include <new>

namespace {

[[noreturn]] void FailAccess()
{
  std::cout << "Not accessing the right thing in CircArray\n";
  std::exit(1);
}

[[noreturn]] void FailCapacity(int capacity)
{
  std::cerr << "CircArray: cannot hold " << capacity << " samples\n";
  std::exit(1);
}

// Slots past the copied samples are filled too, so no slot is ever read
// uninitialised.
std::unique_ptr<float[]> Allocate(int capacity)
{
  if (capacity < 1)
    FailCapacity(capacity);
  // The nothrow form gives null on failure, so that case reaches FailCapacity instead of throwing.
  std::unique_ptr<float[]> values(new (std::nothrow) float[capacity]);
  if (values == nullptr)
    FailCapacity(capacity);
  for (int slot = 0; slot < capacity; slot++)
    values[slot] = -1.0f;
  return values;
}

} // namespace

CircArray::CircArray(int capacity)
  : capacity(capacity), current(-1), count(0)
{
  std::cout << "CircArray::CircArray(int)\n";
  values = Allocate(capacity);
}

CircArray::CircArray(const CircArray& other)
{
  std::cout << "CircArray::CircArray(CircArray)\n";
  CopyFrom(other);
}

CircArray& CircArray::operator=(const CircArray& other)
{
  std::cout << "CircArray::operator=\n";
  if (&other == this)
    return *this;
  // Frees the old storage before the new is allocated, so both are never held at once. This must
  // follow the self-assignment test, or the source would be lost.
  values.reset();
  CopyFrom(other);
  return *this;
}

CircArray::~CircArray()
{
  std::cout << "Destructing CircArray...\n";
}

// Copies slot by slot, not by age, so that other's current stays valid for the copy.
void CircArray::CopyFrom(const CircArray& other)
{
  values = Allocate(other.capacity);
  for (int slot = 0; slot < other.Size(); slot++)
    values[slot] = other.RealValue(slot);
  capacity = other.capacity;
  current = other.current;
  count = other.count;
}

void CircArray::Add(float value)
{
  if (count < capacity) {
    values[count] = value;
    count++;
    current++;
    return;
  }
  current++;
  if (current == capacity)
    current = 0;
  values[current] = value;
}

float CircArray::operator[](int age) const
{
  if (count == 0 || age < 0 || age >= count)
    FailAccess();
  // With capacity 4 and five samples added, current is 0: age 1 gives -1 + 4 = slot 3, and age 3
  // gives slot 1, the oldest.
  int slot = current - age;
  if (slot < 0)
    slot += count; // only when full: the older samples sit past current
  return values[slot];
}

float CircArray::RealValue(int slot) const
{
  // Checked against capacity, not count: a slot not yet filled reads as -1.
  if (slot < 0 || slot >= capacity)
    FailAccess();
  return values[slot];
}

void CircArray::Print() const
{
  std::cout << "[ ";
  for (int age = 0; age < count; age++)
    std::cout << static_cast<double>((*this)[age]) << " ";
  std::cout << "]\n";
}

void CircArray::PrintDebug() const
{
  std::cout << "[ ";
  for (int slot = 0; slot < count; slot++)
    std::cout << static_cast<double>(values[slot]) << " ";
  std::cout << "]\n";
}
