#pragma once

// What the tests of controls, menus and alerts share: the headless display
// served from a thread of its own, windows found by title, frames read as
// they are presented, and a window that writes the messages it gets into
// a trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppServerPort.h"
#include "../../fixtures/HeadlessDisplayThread.h"
#include "HeadlessBackend.h"
#include "Message.h"
#include "Messenger.h"
#include "SystemInfo.h"
#include "Window.h"

inline HeadlessBackend& Headless()
{
  return HeadlessBackend::Default();
}

// Polls condition for up to timeout microseconds.
inline bool WaitFor(const std::function<bool()>& condition, bigtime_t timeout = 5000000)
{
  const bigtime_t deadline = system_time() + timeout;
  while (system_time() < deadline) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

// The newest shown window with that title, 0 while there is none. Ids are
// never reused, so the newest is the highest.
inline int32 FindShown(const char* title)
{
  int32 found = 0;
  for (int32 id = 1; id < 20000; ++id) {
    const HeadlessWindowState state = Headless().StateOf(id);
    if (state.exists && state.shown && state.title == title)
      found = id;
  }
  return found;
}

// Waits for a shown window with that title (input to a window that is not
// shown yet is dropped).
inline int32 ServerWindow(const char* title)
{
  int32 found = 0;
  WaitFor([&] { return (found = FindShown(title)) != 0; });
  return found;
}

// The shown popups, oldest first.
inline std::vector<int32> ShownPopups()
{
  std::vector<int32> popups;
  for (int32 id = 1; id < 20000; ++id) {
    const HeadlessWindowState state = Headless().StateOf(id);
    if (state.exists && state.shown && state.popup)
      popups.push_back(id);
  }
  return popups;
}

class Trace {
public:
  void Add(std::string line)
  {
    std::scoped_lock guard(lock);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> Lines()
  {
    std::scoped_lock guard(lock);
    return lines;
  }
  // The lines so far, forgotten here.
  std::vector<std::string> Take()
  {
    std::scoped_lock guard(lock);
    return std::exchange(lines, {});
  }
  bool Has(const std::string& line)
  {
    std::scoped_lock guard(lock);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int32 Count(const std::string& line)
  {
    std::scoped_lock guard(lock);
    return static_cast<int32>(std::count(lines.begin(), lines.end(), line));
  }

private:
  std::mutex lock; // guards lines
  std::vector<std::string> lines;
};

inline std::string Code(uint32 what)
{
  std::string code;
  for (int shift = 24; shift >= 0; shift -= 8)
    if (char c = static_cast<char>((what >> shift) & 0xff); c != 0)
      code += c;
  return code;
}

// Writes "got CODE" for each message it receives and "input CODE" for each
// input message it dispatches, so a test can wait until the window has seen
// the input it injected.
class RecordingWindow : public BWindow {
public:
  RecordingWindow(BRect frame, const char* title, Trace& trace, window_type type = B_TITLED_WINDOW)
      : BWindow(frame, title, type, 0), trace(trace)
  {
  }
  void DispatchMessage(BMessage* message, BHandler* handler) override
  {
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
    case B_KEY_DOWN:
      BWindow::DispatchMessage(message, handler);
      trace.Add("input " + Code(message->what));
      return;
    default:
      BWindow::DispatchMessage(message, handler);
    }
  }
  void MessageReceived(BMessage* message) override
  {
    int32 number = 0;
    std::string line = prefix + "got " + Code(message->what);
    if (message->FindInt32("Number", &number) == B_OK)
      line += " Number=" + std::to_string(number);
    trace.Add(line);
    if (onMessage)
      onMessage(message);
  }

  std::function<void(BMessage*)> onMessage;
  std::string prefix; // before each "got" line

private:
  Trace& trace;
};

// True once the window has handled every input injected so far, and what
// handling it posted to the window itself, and its frame is on the screen.
// The display thread hands the injected events over in order and each
// reaches its window's queue before the next; the queue is first in, first
// out, so a message sent after them is answered after them, and a second
// one after what the first's forerunners posted.
inline bool Settled(BWindow* window)
{
  constexpr bigtime_t timeout = 5000000;
  if (!Headless().WaitUntilServed(timeout))
    return false;
  for (int round = 0; round < 2; ++round) {
    const BMessage probe('SETL');
    BMessage reply;
    if (BMessenger(window).SendMessage(&probe, &reply, timeout) != B_OK)
      return false;
  }
  return Headless().WaitUntilServed(timeout);
}

inline void QuitWindow(BWindow* window)
{
  if (window->Lock())
    window->Quit();
}

// Runs f with the window locked.
template <typename F>
auto Locked(BWindow* window, F f)
{
  window->Lock();
  struct Unlock {
    BWindow* w;
    ~Unlock() { w->Unlock(); }
  } unlock{window};
  return f();
}
