#pragma once

// What happened, in order, across an application and its loopers, written
// from any thread and awaited by the test.

#include <string>
#include <vector>

#include "Waiter.h"

struct Journal {
  Waiter waiter;
  std::vector<std::string> events;

  void Add(std::string event)
  {
    waiter.Update([&] { events.push_back(std::move(event)); });
  }
  bool Has(const std::string& event)
  {
    for (const std::string& e : events) {
      if (e == event)
        return true;
    }
    return false;
  }
  [[nodiscard]] bool WaitFor(const std::string& event)
  {
    return waiter.WaitUntil([&] { return Has(event); });
  }
};
