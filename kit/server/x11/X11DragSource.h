#pragma once

// Drags out of our windows to other programs: the source side of XDND,
// offering the dragged data only as a file the target names through the
// direct-save extension (XDS), and only for copying, as the desktop's file
// managers take it. The image follows the pointer in a window of its own:
// with alpha where a compositing manager shows it, cut to its visible
// pixels otherwise; it takes no input, so that the target is found
// beneath it.
//
// Display thread only. Every wait on a target has a time limit; a target
// that vanishes ends its part of the drag, and the errors about its window
// are the back-end's to pass over.

#include <limits>
#include <string>

#include <xcb/xcb.h>

#include "DisplayBackend.h"
#include "X11Atoms.h"

class X11DragSource {
public:
  // atoms are interned already.
  void Open(xcb_connection_t* connection, const xcb_screen_t* screen, const X11Atoms& atoms);
  void Close();

  // Starts a drag with the pointer at root (screen coordinates) and a
  // button held, at time; one still going ends first.
  void Start(const DragOffer& offer, DisplayBackend::DirectSave save, BPoint root,
             xcb_timestamp_t time);
  // While the button that started it is held.
  bool Tracking() const { return state == State::Tracking; }
  void Moved(BPoint root, xcb_timestamp_t time);
  void Released(xcb_timestamp_t time);
  // Escape: the target, if any, is told the drag left it.
  void Cancel();

  // Handles the event when it is the drag's (the target's messages, its
  // request for the file): true then.
  bool Handle(const xcb_generic_event_t* event);
  // When the wait on the target ends; NoDeadline while none runs.
  static constexpr bigtime_t NoDeadline = std::numeric_limits<bigtime_t>::max();
  bigtime_t Deadline() const { return deadline; }
  // Gives up on a target that did not answer by the deadline.
  void CheckDeadline(bigtime_t now);

private:
  using enum X11Atom;
  enum class State {
    Idle,
    Tracking,      // the button is held
    AwaitStatus,   // released before the target said whether it takes it
    AwaitRequest,  // dropped: the target is to ask for the file
    AwaitFinished, // answered: the target is to say it is done
  };
  struct Target {
    xcb_window_t window = 0; // 0 for none
    xcb_window_t sendTo = 0; // the window or its proxy
    uint32 version = 0;
  };

  // The XDND-aware window under root, descending from the root window.
  Target FindTarget(BPoint root);
  // The version of XDND window speaks, 0 for none.
  uint32 AwareVersion(xcb_window_t window);
  xcb_window_t Proxy(xcb_window_t window);
  void Send(xcb_atom_t type, uint32 l1, uint32 l2, uint32 l3, uint32 l4);
  void SendPosition();
  void Leave();
  void Drop();
  void Answer(const xcb_selection_request_event_t* request);
  // What the target wrote into our XdndDirectSave0 property, as it is.
  std::string SavedUri();
  void ShowImage(const DragOffer& offer, BPoint root);
  void MoveImage(BPoint root);
  void HideImage();
  void End();

  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  X11Atoms atoms;
  xcb_window_t source = 0; // owns XdndSelection and holds XdndDirectSave0
  xcb_visualid_t argbVisual = 0;
  xcb_colormap_t argbColormap = 0;

  State state = State::Idle;
  DisplayBackend::DirectSave save;
  bool offersFile = false;
  Target target;
  bool statusPending = false; // a position sent is not answered yet
  bool positionWaiting = false; // a move came meanwhile
  bool accepted = false;      // the target's last answer
  BPoint pointer;
  xcb_timestamp_t pointerTime = 0;
  bigtime_t deadline = NoDeadline;

  xcb_window_t image = 0;     // the drag image's window, 0 for none
  xcb_pixmap_t imagePixels = 0;
  BPoint hotSpot;
};
