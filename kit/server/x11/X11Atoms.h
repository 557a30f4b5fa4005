#pragma once

// Every atom the X11 back-end speaks: its windows' properties, the
// clipboard's and the drag's. Interned together at Open, in one round
// trip; the table of names in X11Atoms.cpp is checked against this enum
// when it is compiled.

#include <array>
#include <cstddef>

#include <xcb/xcb.h>

enum class X11Atom : size_t {
  // Windows and the window manager.
  WM_PROTOCOLS,
  WM_DELETE_WINDOW,
  UTF8_STRING,
  _NET_WM_NAME,
  _NET_WM_PID,
  _NET_WM_PING,
  _NET_WM_ICON,
  _NET_WM_WINDOW_TYPE,
  _NET_WM_WINDOW_TYPE_NORMAL,
  _NET_WM_WINDOW_TYPE_DIALOG,
  _NET_WM_WINDOW_TYPE_POPUP_MENU,
  _NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
  _NET_WM_STATE,
  _NET_WM_STATE_MODAL,
  _MOTIF_WM_HINTS,
  _NET_ACTIVE_WINDOW,
  // The compositing manager's selection of the screen (_NET_WM_CM_S<n>).
  _NET_WM_CM_S,
  // Selections.
  CLIPBOARD,
  TARGETS,
  TIMESTAMP,
  TEXT,
  TEXT_PLAIN,
  TEXT_PLAIN_UTF8,
  CLIPBOARD_MANAGER,
  SAVE_TARGETS,
  // Drags.
  XdndAware,
  XdndProxy,
  XdndEnter,
  XdndPosition,
  XdndStatus,
  XdndLeave,
  XdndDrop,
  XdndFinished,
  XdndSelection,
  XdndActionCopy,
  XdndDirectSave0,
  Count,
};

class X11Atoms {
public:
  // Asks the server for every atom, for the screen of screenNumber;
  // XCB_ATOM_NONE stands where it gave none.
  void Intern(xcb_connection_t* connection, int screenNumber);
  xcb_atom_t operator[](X11Atom atom) const { return atoms[static_cast<size_t>(atom)]; }

private:
  std::array<xcb_atom_t, static_cast<size_t>(X11Atom::Count)> atoms = {};
};
