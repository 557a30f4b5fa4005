#pragma once

// A window's pixels, shared by the window's side, which draws them, and the
// display thread, which shows them straight from here: width by height
// 32-bit words 0x00RRGGBB (bytes B, G, R, X from the lowest address, as
// Cairo's RGB24), rows BytesPerRow apart.
//
// Threads: the window's side (whoever holds the window's lock) uses the
// pixels and Resize between BeginDrawing and Finish; the display thread
// reads them between a successful BeginReading and EndReading. The display
// thread never waits and only ever reads a finished frame, so it never shows
// half an update; the window waits only for a copy in progress to end.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "ServerPort.h"

class FrameBuffer {
public:
  // Window side. Marks the frame unfinished, once any copy in progress has
  // ended.
  void BeginDrawing()
  {
    std::unique_lock guard(lock);
    readingEnded.wait(guard, [this] { return !reading; });
    unfinished = true;
  }
  // Window side. Marks the frame finished; true when it was not.
  bool Finish()
  {
    std::scoped_lock guard(lock);
    return std::exchange(unfinished, false);
  }
  // Display thread. True, and the window's side waits until EndReading,
  // when the frame is finished; false at once otherwise.
  bool BeginReading()
  {
    std::scoped_lock guard(lock);
    reading = !unfinished;
    return reading;
  }
  void EndReading()
  {
    {
      std::scoped_lock guard(lock);
      reading = false;
    }
    readingEnded.notify_all();
  }

  // Window side, drawing. Width by height black pixels, sides within 1 to
  // WindowSpec::MaxSide. False, leaving no pixels, for another size or when
  // memory runs out.
  bool Resize(int32 newWidth, int32 newHeight)
  {
    pixels.reset();
    width = height = 0;
    if (newWidth < 1 || newHeight < 1 || newWidth > WindowSpec::MaxSide ||
        newHeight > WindowSpec::MaxSide)
      return false;
    pixels.reset(new (std::nothrow) uint8[static_cast<std::size_t>(newWidth) * newHeight * 4]());
    if (pixels == nullptr)
      return false;
    width = newWidth;
    height = newHeight;
    return true;
  }

  uint8* Pixels() { return pixels.get(); }
  int32 Width() const { return width; }
  int32 Height() const { return height; }
  int32 BytesPerRow() const { return width * 4; }

private:
  std::mutex lock; // guards unfinished and reading
  std::condition_variable readingEnded;
  bool unfinished = false;
  bool reading = false;
  // Owned by the side that has the frame, as above.
  std::unique_ptr<uint8[]> pixels;
  int32 width = 0;
  int32 height = 0;
};
