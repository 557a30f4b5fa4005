#pragma once

// The desktop's clipboard, the CLIPBOARD selection, as its owner: the text
// offered is served to every program that asks (as UTF8_STRING,
// text/plain;charset=utf-8, TEXT and STRING, with TARGETS and TIMESTAMP),
// until another program takes the selection. At the end, a clipboard
// manager that is running is asked to keep the text (SAVE_TARGETS).
//
// Display thread only. The selection is owned by a window of its own, so
// that it outlives every window the program shows.

#include <memory>

#include <xcb/xcb.h>

#include <String.h>

#include "X11Atoms.h"

class X11Clipboard {
public:
  // atoms are interned already.
  void Open(xcb_connection_t* connection, const xcb_screen_t* screen, const X11Atoms& atoms);
  // Hands the text to a clipboard manager, waiting for it at most a
  // moment, then lets go of the selection.
  void Close();

  // Takes the selection at time (of the user's last action), offering text;
  // null offers an empty clipboard.
  void Offer(std::shared_ptr<const BString> text, xcb_timestamp_t time);

  // Handles the event when it is about our selection: true then. lost is
  // set when another program took the selection from us.
  bool Handle(const xcb_generic_event_t* event, bool* lost);

private:
  using enum X11Atom;

  void Answer(const xcb_selection_request_event_t* request);
  // Puts what target asks for into property of requestor: false when we
  // cannot give that target.
  bool Serve(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target);

  xcb_connection_t* connection = nullptr;
  xcb_window_t window = 0;
  X11Atoms atoms;
  std::shared_ptr<const BString> text;
  bool owned = false;
  xcb_timestamp_t ownedSince = 0;
  uint32 maxBytes = 0; // the largest property one request can set
};
