#pragma once

// A display server on its own headless back-end, opened on the test thread,
// which is therefore the display thread; and sinks that write what each
// window receives into one trace.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DisplayServer.h"
#include "HeadlessBackend.h"

inline void PrintTo(const BRect& rect, std::ostream* out)
{
  *out << "BRect(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

// One line per event: "A MouseDown 10,20 b1", "B KeyDown a", "A Resized 30x40".
class Trace {
public:
  void Add(std::string line)
  {
    std::scoped_lock guard(lock);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> Take()
  {
    std::scoped_lock guard(lock);
    return std::exchange(lines, {});
  }

private:
  std::mutex lock; // guards lines
  std::vector<std::string> lines;
};

inline std::string Describe(const InputEvent& event)
{
  auto at = [&event](const char* kind) {
    return std::string(kind) + " " + std::to_string(static_cast<int>(event.where.x)) + "," +
           std::to_string(static_cast<int>(event.where.y)) + " b" + std::to_string(event.buttons);
  };
  using Kind = InputEvent::Kind;
  switch (event.kind) {
  case Kind::MouseDown: return at("MouseDown");
  case Kind::MouseUp: return at("MouseUp");
  case Kind::MouseMoved: return at("MouseMoved");
  case Kind::MouseExited: return "MouseExited";
  case Kind::KeyDown: return std::string("KeyDown ") + event.bytes.String();
  case Kind::KeyUp: return std::string("KeyUp ") + event.bytes.String();
  case Kind::Resized:
    return "Resized " + std::to_string(event.width) + "x" + std::to_string(event.height);
  case Kind::Moved:
    return "Moved " + std::to_string(static_cast<int>(event.screenWhere.x)) + "," +
           std::to_string(static_cast<int>(event.screenWhere.y));
  case Kind::CloseRequested: return "CloseRequested";
  case Kind::Activated: return event.active ? "Activated on" : "Activated off";
  case Kind::MouseWheel:
    return at("MouseWheel") + " " + std::to_string(static_cast<int>(event.wheelX)) + "," +
           std::to_string(static_cast<int>(event.wheelY));
  case Kind::Rescaled: return "Rescaled";
  }
  return "?";
}

class NamedSink : public WindowSink {
public:
  NamedSink(Trace& trace, std::string name) : trace(trace), name(std::move(name)) {}
  void DeliverInput(const InputEvent& event) override { trace.Add(name + " " + Describe(event)); }

private:
  Trace& trace;
  std::string name;
};

class ServerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    BString whyNot;
    ASSERT_EQ(server.Open(whyNot), B_OK) << whyNot.String();
  }
  void TearDown() override { server.Close(); }

  // Serves what is pending on the display thread (the test's).
  void Serve() { server.WaitForEvents(0); }

  // A shown window with its own sink in the trace.
  int32 ShowWindow(const char* name, BRect frame, bool modal = false, bool popup = false)
  {
    sinks.push_back(std::make_unique<NamedSink>(trace, name));
    WindowSpec windowSpec;
    windowSpec.frame = frame;
    windowSpec.title = name;
    windowSpec.modal = modal;
    windowSpec.popup = popup;
    int32 window = server.CreateWindow(windowSpec, sinks.back().get());
    server.ShowWindow(window);
    return window;
  }

  // Before the server, so that they outlive it.
  Trace trace;
  std::vector<std::unique_ptr<NamedSink>> sinks;
  std::unique_ptr<HeadlessBackend> made = std::make_unique<HeadlessBackend>();
  HeadlessBackend& display = *made;
  DisplayServer server{std::move(made)};
};
