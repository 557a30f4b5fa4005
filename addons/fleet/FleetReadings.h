#pragma once

// The readings of the fleet's instances, kept up to date by one background
// thread for the whole image and read without a lock or a wait. The thread
// starts with the first Watch and ends when this object is destroyed: the
// image's one (Shared) goes with the image, at its unload or at the
// process's exit, so the thread's code never disappears under it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FleetSettings.h"

struct FleetRound;

static_assert(std::atomic<float>::is_always_lock_free, "a reading never waits");

// One instance's readings in percent; 0 while there is none.
struct InstanceReadings {
  std::atomic<float> cpu = 0.0f;
  std::atomic<float> memory = 0.0f;
};

// The watched instances taken together, from the same round: the average
// and the highest of the processor and memory readings there are, and how
// many instances are down, which the server has no memory sample of (it
// loses it at the first scrape that fails; the processors' rate lingers).
struct FleetSummary {
  std::atomic<float> cpuAverage = 0.0f;
  std::atomic<float> cpuBusiest = 0.0f;
  std::atomic<float> memoryAverage = 0.0f;
  std::atomic<float> memoryFullest = 0.0f;
  std::atomic<float> down = 0.0f;
};

class FleetReadings {
public:
  FleetReadings() = default;
  // Stops the thread and waits for it: at most one request's time.
  ~FleetReadings();
  FleetReadings(const FleetReadings&) = delete;
  FleetReadings& operator=(const FleetReadings&) = delete;

  // The image's one.
  static FleetReadings& Shared();

  // The readings of each of instances, in that order, which stay valid as
  // long as this object. The first call starts the thread, which asks the
  // server of settings, unless they are unusable; later calls add instances
  // to the same thread. A call with other usable settings (the settings
  // file changed) moves the thread to them at once, to watch only the
  // instances given from then on; the others read 0. A thread that cannot
  // start leaves the readings at 0.
  std::vector<const InstanceReadings*> Watch(const FleetSettings& settings,
                                             const std::vector<std::string>& instances);

  // The summary of every instance watched, valid as long as this object.
  const FleetSummary& Summary() const { return summary; }

private:
  void Run();
  // Stores round's readings of instances, with the lock held.
  void Store(const std::vector<std::string>& instances, const FleetRound& round);

  std::mutex lock; // guards everything below but the readings' values
  std::condition_variable wake;
  bool stopping = false;
  std::deque<InstanceReadings> readings; // never shrinks, so addresses stay
  std::map<std::string, InstanceReadings*> byInstance;
  std::vector<std::string> watched; // the instances the poller asks for
  std::set<std::string> watchedSet;
  uint64_t watchedChanges = 0; // counts changes of watched
  FleetSettings asked;    // the server the poller asks
  uint64_t generation = 0; // counts changes of asked
  FleetSummary summary;
  std::thread thread;
};
