#pragma once

// Where the display server delivers a window's input: each event becomes
// the message the window handles (B_MOUSE_DOWN, B_KEY_DOWN,
// B_WINDOW_RESIZED...), posted to the window's queue.
//
// Threads: DeliverInput runs on the display thread; it only posts, and
// never waits for the window.

#include "ServerPort.h"

class BWindow;

class WindowInput final : public WindowSink {
public:
  explicit WindowInput(BWindow* window) : window(window) {}

  void DeliverInput(const InputEvent& event) override;

private:
  BWindow* window;
};
