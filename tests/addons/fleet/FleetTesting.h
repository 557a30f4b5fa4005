#pragma once

// What the fleet add-on's tests and benchmarks share.

#include <FleetSettings.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Settings that name the server at url, as a settings file would.
inline FleetSettings SettingsFor(const std::string& url)
{
  FleetSettings settings;
  settings.url = url;
  settings.shownUrl = url;
  return settings;
}

// Whether done() comes true within timeout, asked every 10 ms.
inline bool Within(std::chrono::milliseconds timeout, const std::function<bool()>& done)
{
  using Clock = std::chrono::steady_clock;
  for (const Clock::time_point end = Clock::now() + timeout; Clock::now() < end;) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}
