#pragma once

// An info object whose readings a test scripts. It offers two infos, "Idle"
// and "Load", with one top value; each GetValue returns the next queued
// reading, or the latest one once the queue is used up, and counts the call.
// GetValue may run in a window's thread while the test reads the counts.

#include <MasterTarvoInfo.h>

#include <mutex>
#include <utility>
#include <vector>

class ScriptedInfo : public MasterTarvoInfo {
public:
  explicit ScriptedInfo(float top, float reading = 0) : reading(reading)
  {
    records[0] = {idleName, category, units, true, true, top, 0, 0.1f};
    records[1] = {loadName, category, units, true, true, top, 0, 0.1f};
    infoCount = 2;
    infos = records;
  }

  // Readings for the next calls, in order.
  void Queue(std::vector<float> next)
  {
    std::scoped_lock guard(lock);
    queued = std::move(next);
    used = 0;
  }
  int Calls() const
  {
    std::scoped_lock guard(lock);
    return calls;
  }
  int LastIndex() const
  {
    std::scoped_lock guard(lock);
    return lastIndex;
  }

  float GetValue(int index) override
  {
    std::scoped_lock guard(lock);
    ++calls;
    lastIndex = index;
    if (used < queued.size())
      reading = queued[used++];
    return reading;
  }

private:
  char idleName[5] = "Idle";
  char loadName[5] = "Load";
  char category[10] = "Processor";
  char units[2] = "%";
  InfoRecord records[2];

  mutable std::mutex lock; // guards the readings and the counts below
  std::vector<float> queued;
  std::size_t used = 0;
  float reading;
  int calls = 0;
  int lastIndex = -1;
};
