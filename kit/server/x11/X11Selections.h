#pragma once

// What the owners of selections (the clipboard, the drag's XdndSelection)
// share: answering requests.

#include <xcb/xcb.h>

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
