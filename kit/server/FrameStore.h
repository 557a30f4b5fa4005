#pragma once

// The server's copy of one window's pixels and their damage. The window
// thread posts into it; the display thread presents from it. Holding a copy
// lets the window draw on while the display presents, and lets an exposed
// window be shown again without asking the window to draw.

#include <array>
#include <mutex>
#include <vector>

#include "Damage.h"
#include "DisplayBackend.h"

class FrameStore {
public:
  // Any thread. Copies the dirty rectangle of the image (rounded outwards,
  // clipped to the image) and adds it to the damage; a new size damages the
  // whole frame. Returns true when the damage was empty before, so that the
  // caller queues the window for presenting exactly once. Bad images are
  // ignored (see ServerPort::PostFrame).
  bool Post(const uint8* image, int32 bytesPerRow, int32 width, int32 height, BRect dirty);
  // Any thread. Damages the whole frame (nothing before the first post);
  // same result as Post.
  bool DamageAll();
  // Display thread. Copies the damage to the back-end's window, clears it,
  // and presents it there once the lock is released.
  void PresentTo(DisplayBackend& backend, int32 window);

private:
  std::mutex lock; // guards pixels, width, height and damage
  std::vector<uint8> pixels;
  int32 width = 0;
  int32 height = 0;
  Damage damage;
};
