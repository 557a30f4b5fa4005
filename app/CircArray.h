#pragma once

// A fixed-capacity ring buffer of samples, read by age: 0 is the newest.
// Every constructor, the assignment and the destructor write a trace line
// to standard output.

#include <memory>

class CircArray {
public:
  // Stops the program with status 1 when capacity is below 1 or the storage
  // cannot be allocated.
  explicit CircArray(int capacity);
  CircArray(const CircArray& other);
  CircArray& operator=(const CircArray& other);
  ~CircArray();

  // Stores value as the newest sample; once full it overwrites the oldest.
  void Add(float value);
  // The sample of the given age. An age outside 0 to Size() - 1 stops the
  // program with status 1.
  float operator[](int age) const;
  // The raw content of a storage slot, regardless of age. A slot outside
  // 0 to capacity - 1 stops the program like a bad age.
  float RealValue(int slot) const;
  int Size() const { return count; }

  // "[ ", each sample newest first followed by " ", then "]\n".
  void Print() const;
  // The same frame around the raw slots 0 to Size() - 1 in storage order.
  void PrintDebug() const;

private:
  void CopyFrom(const CircArray& other);

  std::unique_ptr<float[]> values;
  int capacity;
  int current;  // slot of the newest sample, -1 while empty
  int count;
};
