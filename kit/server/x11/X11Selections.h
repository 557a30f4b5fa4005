#pragma once

// What the owners of selections (the clipboard, the drag's XdndSelection)
// share: interning their atoms in one round trip, and answering requests.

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

// Where the answer to request goes: clients from before ICCCM 2 name no
// property, and then the target is used.
inline xcb_atom_t AnswerProperty(const xcb_selection_request_event_t* request)
{
  return request->property != XCB_ATOM_NONE ? request->property : request->target;
}

// Tells the requestor that its request was served (into AnswerProperty),
// or refused. A requestor that has gone gives an error about its window,
// which is not ours, and the back-end passes it over.
inline void NotifyRequestor(xcb_connection_t* connection,
                            const xcb_selection_request_event_t* request, bool served)
{
  xcb_selection_notify_event_t notify = {};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request->time;
  notify.requestor = request->requestor;
  notify.selection = request->selection;
  notify.target = request->target;
  notify.property = served ? AnswerProperty(request) : xcb_atom_t{XCB_ATOM_NONE};
  xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&notify));
}
