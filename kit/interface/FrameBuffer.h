#pragma once

// A window's pixels, shared by the window's side, which draws them, and the
// display thread, which shows them straight from here: width by height
// 32-bit words 0x00RRGGBB (bytes B, G, R, X from the lowest address, as
// Cairo's RGB24), rows BytesPerRow apart. The memory is a memory file the
// display can map too, so that showing the frame copies nothing.
//
// Threads: the window's side (whoever holds the window's lock) uses the
// pixels and Resize between BeginDrawing and Finish; the display thread
// reads them between a successful BeginReading and EndReading. The display
// thread never waits and only ever reads a finished frame, so it never shows
// half an update; the window waits only for a copy in progress to end.

#include <condition_variable>
#include <cstddef>
#include <utility>

#include "Guarded.h"
#include "PixelMemory.h"
#include "ServerPort.h"

class FrameBuffer {
public:
  // Window side. Marks the frame unfinished, once any copy in progress has
  // ended.
  void BeginDrawing()
  {
    auto use = state.Lock();
    readingEnded.wait(use.Lock(), [&use] { return !use->reading; });
    use->unfinished = true;
  }
  // Window side. Marks the frame finished; true when it was not.
  bool Finish() { return std::exchange(state.Lock()->unfinished, false); }
  // Display thread. True, and the window's side waits until EndReading,
  // when the frame is finished; false at once otherwise.
  bool BeginReading()
  {
    auto use = state.Lock();
    use->reading = !use->unfinished;
    return use->reading;
  }
  void EndReading()
  {
    state.Lock()->reading = false;
    readingEnded.notify_all();
  }

  // Window side, drawing. Width by height black pixels, sides within 1 to
  // WindowSpec::MaxSide. False, leaving no pixels, for another size or when
  // memory runs out.
  bool Resize(int32 newWidth, int32 newHeight)
  {
    memory = PixelMemory();
    width = height = 0;
    if (newWidth < 1 || newHeight < 1 || newWidth > WindowSpec::MaxSide ||
        newHeight > WindowSpec::MaxSide)
      return false;
    memory = PixelMemory(static_cast<std::size_t>(newWidth) * newHeight * 4, PixelMemory::Kind::File);
    if (memory.Pixels() == nullptr)
      return false;
    width = newWidth;
    height = newHeight;
    return true;
  }

  uint8* Pixels() { return memory.Pixels(); }
  int32 Width() const { return width; }
  int32 Height() const { return height; }
  int32 BytesPerRow() const { return width * 4; }

  // The memory file holding the pixels, for the display to map; -1 when the
  // system gave none and the pixels are private memory.
  int MemoryFile() const { return memory.File(); }
  // Names the pixels' memory: another allocation, another id, never 0 for
  // memory that exists.
  uint64 MemoryId() const { return memory.Id(); }

private:
  struct State {
    bool unfinished = false;
    bool reading = false;
  };
  Guarded<State> state;
  std::condition_variable readingEnded;
  // Owned by the side that has the frame, as above.
  PixelMemory memory;
  int32 width = 0;
  int32 height = 0;
};
