#pragma once

// Showing windows' frames on the X server. A frame is shown straight from
// its memory file, attached to the server as a MIT-SHM segment, over a
// connection of the presenter's own: the window thread that presents waits
// there for the server to finish reading, so the frame is never drawn into
// while the server reads it, and the display thread, which alone reads the
// main connection, is not woken by any frame. Where the server cannot map
// the memory (a remote display) the damaged rows are sent in pieces over
// the main connection instead.
//
// Threads: Present comes from the display thread and from window threads;
// every other call comes from the display thread. presentLock guards all
// the state below it.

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

  // See DisplayBackend::Present; the server has read the frame when it
  // returns. From another thread than the display thread, wake is set when
  // XCB may have read events of the main connection into its queue
  // meanwhile: the display thread, waiting on the socket, must then look at
  // the queue again.
  void Present(int32 window, const FrameView& frame, std::span<const BRect> rects, bool& wake);
  // The errors the server answered frames with since the last call (a
  // window destroyed by another client...), for the display thread to
  // report; Present sets wake when one came.
  void TakeErrors(std::vector<xcb_generic_error_t>& taken);

private:
  struct Target {
    xcb_window_t xid = 0;
    int32 width = 0;
    int32 height = 0;
    xcb_shm_seg_t segment = 0; // the frame memory attached, 0 for none
    uint64 segmentMemory = 0;  // its FrameBuffer memory id
  };

  // Connects the presenter's own connection at the first frame; false, and
  // frames go in pieces from then on, when it cannot.
  bool Connect(xcb_window_t drawable);
  // False when the frame must go in pieces instead.
  // errors: set when the server answered with one.
  bool PresentShared(Target& target, const FrameView& frame, std::span<const BRect> rects,
                     bool& errors);
  // Waits on the own connection until the server has done the put of
  // sequence; true when it answered with errors.
  bool WaitForPut(uint32 sequence);
  void PresentInPieces(Target& target, const FrameView& frame, std::span<const BRect> rects);
  void DetachSegment(Target& target);

  const ThreadCheck& displayThread;
  xcb_connection_t* connection = nullptr; // the display thread's
  uint8 depth = 0;
  uint32 maxRequestBytes = 0;

  std::mutex presentLock;
  // Whether frames can be attached; cleared for good when the server
  // cannot map one or the own connection cannot be made.
  bool sharedMemory = false;
  xcb_connection_t* own = nullptr; // frames attached are put over this one
  uint8 completionEvent = 0;       // on own
  xcb_gcontext_t ownGc = 0;
  std::vector<xcb_generic_error_t> errors; // a few, for the display thread
  std::atomic<bool> errorsWaiting{false};  // errors is not empty
  std::unordered_map<int32, Target> targets;
  xcb_gcontext_t gc = 0; // on connection, for pieces
  std::vector<uint8> pieces; // rows of one piece, for the fallback
};
