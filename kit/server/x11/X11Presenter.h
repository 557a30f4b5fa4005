#pragma once

// Showing windows' frames on the X server. A frame is shown straight from
// its memory file, attached to the server as a MIT-SHM segment; where the
// server cannot map it (a remote display) the damaged rows are sent in
// pieces instead.
//
// Threads: Present comes from the display thread and from window threads,
// which XCB allows on the one connection; every other call comes from the
// display thread. presentLock guards all the state below it and is never
// held while events are handed on.

#include <atomic>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "DisplayBackend.h"
#include "ThreadCheck.h"

class X11Presenter {
public:
  explicit X11Presenter(const ThreadCheck& displayThread) : displayThread(displayThread) {}

  // Frames go to windows of depth on connection; attached as shared memory
  // when the server can map the program's memory files.
  void Open(xcb_connection_t* connection, uint8 depth, bool sharedMemory);
  void Close();

  // A window frames may be presented to, width by height pixels now.
  void Add(int32 window, xcb_window_t xid, int32 width, int32 height);
  // Called before the X window goes: no frame reaches it afterwards.
  void Remove(int32 window);
  // The window's size on the server changed, or was asked to change.
  void Resize(int32 window, int32 width, int32 height);

  // See DisplayBackend::Present. From another thread than the display
  // thread, wake is set when XCB may have read events into its queue
  // meanwhile: the display thread, waiting on the socket, must then look
  // at the queue again.
  bool Present(int32 window, const FrameView& frame, std::span<const BRect> rects, bool& wake);
  // Whether the server still reads a frame presented to any window.
  bool BeingRead();
  // The server finished reading the frame of xid (a MIT-SHM completion) or
  // failed the request of sequence: the window whose frame that freed, 0
  // for none.
  int32 Completed(xcb_drawable_t xid);
  int32 Failed(uint32 sequence);

private:
  struct Target {
    xcb_window_t xid = 0;
    int32 width = 0;
    int32 height = 0;
    xcb_shm_seg_t segment = 0; // the frame memory attached, 0 for none
    uint64 segmentMemory = 0;  // its FrameBuffer memory id
    // The last shared-memory put still read by the server, 0 for none.
    uint32 readingSequence = 0;
  };

  bool PresentShared(Target& target, const FrameView& frame, std::span<const BRect> rects,
                     bool& read);
  void PresentInPieces(Target& target, const FrameView& frame, std::span<const BRect> rects);
  void DetachSegment(Target& target);

  const ThreadCheck& displayThread;
  xcb_connection_t* connection = nullptr;
  uint8 depth = 0;
  uint32 maxRequestBytes = 0;
  // Whether frames can be attached; cleared for good when the server
  // cannot map one.
  std::atomic<bool> sharedMemory{false};

  std::mutex presentLock;
  std::unordered_map<int32, Target> targets;
  xcb_gcontext_t gc = 0;
  std::vector<uint8> pieces; // rows of one piece, for the fallback
};
