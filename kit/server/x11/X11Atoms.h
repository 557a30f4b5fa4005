#pragma once

// Interning a fixed list of atoms in one round trip.

#include <array>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

// names[i] becomes the atom at index i; XCB_ATOM_NONE where the server
// gave none.
template <size_t Count>
std::array<xcb_atom_t, Count> InternAtomList(xcb_connection_t* connection,
                                          const std::array<const char*, Count>& names)
{
  std::array<xcb_intern_atom_cookie_t, Count> cookies;
  for (size_t i = 0; i < Count; ++i)
    cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])),
                                 names[i]);
  std::array<xcb_atom_t, Count> atoms;
  for (size_t i = 0; i < Count; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
    atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
  }
  return atoms;
}
