/*
 * Turns the fixed set of names the back-end uses into the atom numbers of the connected X server.
 * A compile-time check holds the table to the enum's order, so an enum value serves as the index
 * into the table, the cookies and the stored atoms alike. Intern has to run before a lookup gives
 * a server's number, since until then the array holds zeros, which is XCB_ATOM_NONE.
 */
#include "X11Atoms.h"

#include <cstdlib>
#include <iterator>
#include <string>

namespace {

struct AtomName {
  X11Atom atom;
  const char* name;
};

// The string is what goes to the server; it differs from the enumerator where the name has
// characters C++ does not allow in one, as in text/plain.
constexpr AtomName AtomNames[] = {
    {X11Atom::WM_PROTOCOLS, "WM_PROTOCOLS"},
    {X11Atom::WM_DELETE_WINDOW, "WM_DELETE_WINDOW"},
    {X11Atom::UTF8_STRING, "UTF8_STRING"},
    {X11Atom::_NET_WM_NAME, "_NET_WM_NAME"},
    {X11Atom::_NET_WM_PID, "_NET_WM_PID"},
    {X11Atom::_NET_WM_PING, "_NET_WM_PING"},
    {X11Atom::_NET_WM_ICON, "_NET_WM_ICON"},
    {X11Atom::_NET_WM_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE"},
    {X11Atom::_NET_WM_WINDOW_TYPE_NORMAL, "_NET_WM_WINDOW_TYPE_NORMAL"},
    {X11Atom::_NET_WM_WINDOW_TYPE_DIALOG, "_NET_WM_WINDOW_TYPE_DIALOG"},
    {X11Atom::_NET_WM_WINDOW_TYPE_POPUP_MENU, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
    {X11Atom::_NET_WM_WINDOW_TYPE_DROPDOWN_MENU, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
    {X11Atom::_NET_WM_STATE, "_NET_WM_STATE"},
    {X11Atom::_NET_WM_STATE_MODAL, "_NET_WM_STATE_MODAL"},
    {X11Atom::_MOTIF_WM_HINTS, "_MOTIF_WM_HINTS"},
    {X11Atom::_NET_ACTIVE_WINDOW, "_NET_ACTIVE_WINDOW"},
    {X11Atom::_NET_WM_CM_S, "_NET_WM_CM_S"},
    {X11Atom::CLIPBOARD, "CLIPBOARD"},
    {X11Atom::TARGETS, "TARGETS"},
    {X11Atom::TIMESTAMP, "TIMESTAMP"},
    {X11Atom::TEXT, "TEXT"},
    {X11Atom::TEXT_PLAIN, "text/plain"},
    {X11Atom::TEXT_PLAIN_UTF8, "text/plain;charset=utf-8"},
    {X11Atom::CLIPBOARD_MANAGER, "CLIPBOARD_MANAGER"},
    {X11Atom::SAVE_TARGETS, "SAVE_TARGETS"},
    {X11Atom::XdndAware, "XdndAware"},
    {X11Atom::XdndProxy, "XdndProxy"},
    {X11Atom::XdndEnter, "XdndEnter"},
    {X11Atom::XdndPosition, "XdndPosition"},
    {X11Atom::XdndStatus, "XdndStatus"},
    {X11Atom::XdndLeave, "XdndLeave"},
    {X11Atom::XdndDrop, "XdndDrop"},
    {X11Atom::XdndFinished, "XdndFinished"},
    {X11Atom::XdndSelection, "XdndSelection"},
    {X11Atom::XdndActionCopy, "XdndActionCopy"},
    {X11Atom::XdndDirectSave0, "XdndDirectSave0"},
};

// Compares the size first, then each entry's atom with its position, so a missing, extra or
// swapped entry stops the build instead of giving one atom another's number.
constexpr bool EveryAtomNamedInOrder()
{
  if (std::size(AtomNames) != static_cast<size_t>(X11Atom::Count))
    return false;
  for (size_t i = 0; i < std::size(AtomNames); ++i)
    if (AtomNames[i].atom != static_cast<X11Atom>(i))
      return false;
  return true;
}
static_assert(EveryAtomNamedInOrder(), "AtomNames must name every X11Atom, in the enum's order");

} // namespace

void X11Atoms::Intern(xcb_connection_t* connection, int screenNumber)
{
  // All requests go out before the first reply is awaited; waiting inside the first loop would
  // cost a round trip for each atom.
  std::array<xcb_intern_atom_cookie_t, static_cast<size_t>(X11Atom::Count)> cookies;
  for (size_t i = 0; i < cookies.size(); ++i) {
    std::string name = AtomNames[i].name;
    // This selection exists once per screen: on screen 1 the name becomes _NET_WM_CM_S1.
    if (AtomNames[i].atom == X11Atom::_NET_WM_CM_S)
      name += std::to_string(screenNumber);
    // The 0 is only_if_exists: the server makes an atom it does not know yet.
    cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
  }
  for (size_t i = 0; i < cookies.size(); ++i) {
    // A failed request gives a null reply, which free accepts.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
    atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
  }
}
