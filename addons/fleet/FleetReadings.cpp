#include "FleetReadings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <pthread.h>

#include "FleetPoller.h"

FleetReadings::~FleetReadings()
{
  {
    std::scoped_lock hold(lock);
    stopping = true;
  }
  wake.notify_all();
  if (thread.joinable())
    thread.join();
}

FleetReadings& FleetReadings::Shared()
{
  static FleetReadings shared;
  return shared;
}

std::vector<const InstanceReadings*> FleetReadings::Watch(const FleetSettings& settings,
                                                          const std::vector<std::string>& instances)
{
  std::vector<const InstanceReadings*> found;
  std::scoped_lock hold(lock);
  // Broken settings ask no server, not even the default one: the user
  // meant another.
  if (settings.Usable() && (generation == 0 || !(settings == asked))) {
    // Until the new server's first round, the fleet reads 0, summary too.
    for (InstanceReadings& reading : readings) {
      reading.cpu.store(0.0f, std::memory_order_relaxed);
      reading.memory.store(0.0f, std::memory_order_relaxed);
    }
    for (std::atomic<float>* figure : {&summary.cpuAverage, &summary.cpuBusiest, &summary.memoryAverage,
                                       &summary.memoryFullest, &summary.down})
      figure->store(0.0f, std::memory_order_relaxed);
    watched.clear();
    watchedSet.clear();
    ++watchedChanges;
    asked = settings;
    ++generation;
    wake.notify_all();
  }
  for (const std::string& instance : instances) {
    auto [place, added] = byInstance.try_emplace(instance, nullptr);
    if (added)
      place->second = &readings.emplace_back();
    if (watchedSet.insert(instance).second) {
      watched.push_back(instance);
      ++watchedChanges;
    }
    found.push_back(place->second);
  }
  if (!thread.joinable() && !stopping && generation > 0) {
    try {
      thread = std::thread(&FleetReadings::Run, this);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Fleet: no thread for the readings (%s); the fleet reads 0\n",
                   error.what());
      stopping = true; // and no second try at each Watch
    }
  }
  return found;
}

void FleetReadings::Run()
{
  pthread_setname_np(pthread_self(), "fleet");
  std::unique_ptr<FleetPoller> poller;
  uint64_t polled = 0; // the generation of poller's settings
  uint64_t copied = 0; // the change of watched that instances is a copy of
  using Clock = std::chrono::steady_clock;
  Clock::time_point next = Clock::now();
  std::vector<std::string> instances;
  while (true) {
    std::optional<FleetSettings> renewed;
    {
      std::scoped_lock hold(lock);
      if (stopping)
        return;
      // A copy of thousands of names is worth making only when they changed.
      if (copied != watchedChanges) {
        instances = watched;
        copied = watchedChanges;
      }
      if (polled != generation) {
        renewed = asked;
        polled = generation;
      }
    }
    if (renewed)
      poller = std::make_unique<FleetPoller>(*renewed);
    FleetRound round;
    try {
      round = poller->Poll(instances);
    } catch (const std::exception&) {
      // Out of memory over a reply: this round reads 0.
      round = {};
    }
    std::unique_lock hold(lock);
    // Unless the settings changed meanwhile: then the instances are others.
    if (polled == generation)
      Store(instances, round);
    // On absolute deadlines, so the rounds keep their pace; a round that
    // ran past its deadline (a slow server) is followed by a full interval.
    const std::chrono::milliseconds interval(poller->IntervalMilliseconds());
    next += interval;
    if (const Clock::time_point now = Clock::now(); next < now)
      next = now + interval;
    wake.wait_until(hold, next, [&] { return stopping || polled != generation; });
  }
}

void FleetReadings::Store(const std::vector<std::string>& instances, const FleetRound& round)
{
  struct Spread {
    double sum = 0;
    float highest = 0;
    size_t count = 0;
    void Add(float value)
    {
      sum += value;
      highest = std::max(highest, value);
      ++count;
    }
    float Average() const { return count == 0 ? 0.0f : static_cast<float>(sum / count); }
  } cpu, memory;
  size_t down = 0;
  for (const std::string& instance : instances) {
    InstanceReadings& reading = *byInstance.at(instance);
    const auto cpuReading = round.cpu.find(instance);
    const auto memoryReading = round.memory.find(instance);
    reading.cpu.store(cpuReading == round.cpu.end() ? 0.0f : cpuReading->second,
                      std::memory_order_relaxed);
    reading.memory.store(memoryReading == round.memory.end() ? 0.0f : memoryReading->second,
                         std::memory_order_relaxed);
    if (cpuReading != round.cpu.end())
      cpu.Add(cpuReading->second);
    if (memoryReading != round.memory.end())
      memory.Add(memoryReading->second);
    else
      ++down;
  }
  summary.cpuAverage.store(cpu.Average(), std::memory_order_relaxed);
  summary.cpuBusiest.store(cpu.highest, std::memory_order_relaxed);
  summary.memoryAverage.store(memory.Average(), std::memory_order_relaxed);
  summary.memoryFullest.store(memory.highest, std::memory_order_relaxed);
  summary.down.store(static_cast<float>(down), std::memory_order_relaxed);
}
