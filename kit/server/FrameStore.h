#pragma once

// What the server knows of one window's pixels: the window's own frame,
// which it shows from without a copy of its own, and the damage waiting to
// be shown. The window thread posts damage; the display thread presents it.
// An exposed window is shown again from the frame without asking the
// window to draw. While the display still reads a frame presented from,
// the window cannot draw into it, and further damage waits for the end of
// that read.

#include <memory>
#include <mutex>

#include "Damage.h"
#include "Guarded.h"
#include "DisplayBackend.h"
#include "FrameBuffer.h"

class FrameStore {
public:
  FrameStore() = default;
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;
  // A read still in progress is given up: the window may draw again.
  ~FrameStore() { EndRead(); }

  // Any thread. Keeps the frame and adds the dirty rectangles (rounded
  // outwards) to the damage; another frame damages all of it. Returns true
  // when the caller must queue the window for presenting: there is damage
  // and the window is not queued yet. A null frame is ignored.
  bool Post(const std::shared_ptr<FrameBuffer>& frame, std::span<const BRect> dirty);
  // Any thread. Damages the whole frame (nothing before the first post);
  // same result as Post.
  bool DamageAll();
  // Display thread, or a thread the back-end presents from. Presents the
  // damage, clipped to the frame, in the back-end's window and clears it.
  // The window is no longer queued. A frame that is being drawn keeps its
  // damage: the window's next post queues it again; so does a frame the
  // display still reads, until EndRead. One present at a time.
  void PresentTo(DisplayBackend& backend, int32 window);
  // Display thread. The display has finished reading the frame presented
  // last (or will never report it): the window may draw again. Same result
  // as Post, for the damage that waited.
  bool EndRead();
  // Display thread. The window is hidden: its damage waits, unqueued.
  void Hold();

private:
  // Not the frame's pixels: FrameBuffer keeps who may use those.
  struct State {
    std::shared_ptr<FrameBuffer> frame;
    Damage damage;
    bool queued = false;
    int32 shownWidth = 0; // the frame's size when it was last presented
    int32 shownHeight = 0;
    // The frame the display is reading, null when none.
    std::shared_ptr<FrameBuffer> beingRead;
  };

  std::mutex presenting; // held through PresentTo
  Guarded<State> state;
};
