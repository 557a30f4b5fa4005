/*
 * Offers text to other programs from a small input-only window that owns the selection. Offer
 * stores the text and takes the selection. Handle then picks out the events about that window and
 * sends requests through Answer to Serve, which writes the reply into a property of the asking
 * window. The members owned, ownedSince and text decide together whether a request is served, so
 * they change together. Open must come first; Close runs a short event loop of its own to hand the
 * text over before it destroys the window.
 */
#include "X11Clipboard.h"

#include <poll.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DisplayBackend.h"
#include "X11Selections.h"

namespace {

// How long a clipboard manager may take to copy our text at the end.
constexpr bigtime_t handOverTime = 2000000;

// STRING is Latin-1: characters beyond it become '?'.
std::string Latin1(const BString& text)
{
  std::string latin;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.String());
  const int32 length = text.Length();
  for (int32 i = 0; i < length;) {
    const unsigned char lead = bytes[i];
    // The lead byte gives the length of the sequence, and each sequence yields one character. For
    // C3 A9 the size is 2 and the result (3 << 6) | 0x29 = 0xE9; for the three bytes E2 82 AC it
    // is a single '?'.
    int32 size = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // A sequence cut off by the end of the text is shortened, so bytes[i + 1] below is read only
    // when it exists.
    if (i + size > length)
      size = length - i;
    if (size == 1)
      latin += static_cast<char>(lead);
    else if (size == 2 && lead >= 0xc2 && lead <= 0xc3)
      latin += static_cast<char>(((lead & 0x1f) << 6) | (bytes[i + 1] & 0x3f));
    else
      latin += '?';
    i += size;
  }
  return latin;
}

} // namespace

// The server gives its request limit in units of four bytes, hence the factor 4: a limit of 65535
// makes maxBytes 262140 - 64 = 262076.
void X11Clipboard::Open(xcb_connection_t* newConnection, const xcb_screen_t* screen,
                        const X11Atoms& newAtoms)
{
  connection = newConnection;
  atoms = newAtoms;
  window = xcb_generate_id(connection);
  const uint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  // Leave room for the request's own fields.
  maxBytes = xcb_get_maximum_request_length(connection) * 4 - 64;
  text = nullptr;
  owned = false;
}

// A second call finds connection null and does nothing. The text is handed over only when we still
// own the selection, have text, and a manager owns its own selection.
void X11Clipboard::Close()
{
  if (connection == nullptr)
    return;
  xcb_get_selection_owner_reply_t* manager = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, atoms[CLIPBOARD_MANAGER]), nullptr);
  const bool handOver = owned && text != nullptr && manager != nullptr && manager->owner != 0;
  std::free(manager);
  if (handOver) {
    xcb_convert_selection(connection, window, atoms[CLIPBOARD_MANAGER], atoms[SAVE_TARGETS],
                          atoms[SAVE_TARGETS], ownedSince);
    xcb_flush(connection);
    // Serve the manager's requests until it says it is done, or gives up.
    const bigtime_t deadline = MonotonicNow() + handOverTime;
    bool done = false;
    // The manager fetches the text with ordinary selection requests, so they have to be answered
    // here while we wait. Events of other kinds are read and dropped, which is why this belongs at
    // the very end.
    while (!done && xcb_connection_has_error(connection) == 0) {
      xcb_generic_event_t* event = xcb_poll_for_event(connection);
      if (event == nullptr) {
        const bigtime_t left = deadline - MonotonicNow();
        if (left <= 0)
          break;
        // The time left is in microseconds and poll takes milliseconds. The added 1 keeps a rest
        // of, say, 400 from becoming a timeout of 0 and a busy loop.
        pollfd watched = {xcb_get_file_descriptor(connection), POLLIN, 0};
        (void)poll(&watched, 1, static_cast<int>(left / 1000) + 1);
        continue;
      }
      // The top bit marks events sent by another client, as selection notices usually are; it is
      // masked off before comparing.
      const uint8 type = event->response_type & 0x7f;
      if (type == XCB_SELECTION_NOTIFY &&
          reinterpret_cast<const xcb_selection_notify_event_t*>(event)->selection ==
              atoms[CLIPBOARD_MANAGER])
        done = true;
      else if (type == XCB_SELECTION_REQUEST)
        Answer(reinterpret_cast<const xcb_selection_request_event_t*>(event));
      std::free(event);
      xcb_flush(connection);
    }
  }
  xcb_destroy_window(connection, window);
  xcb_flush(connection);
  window = 0;
  owned = false;
  text = nullptr;
  connection = nullptr;
}

// The server silently ignores a taking whose time is older than the last one, so the owner is read
// back. If that fails, owned stays false and Answer refuses requests even though text is set.
void X11Clipboard::Offer(std::shared_ptr<const BString> offered, xcb_timestamp_t time)
{
  text = std::move(offered);
  xcb_set_selection_owner(connection, window, atoms[CLIPBOARD], time);
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, atoms[CLIPBOARD]), nullptr);
  owned = owner != nullptr && owner->owner == window;
  std::free(owner);
  ownedSince = time;
}

// lost is only ever set to true here, so the caller has to clear it beforehand.
bool X11Clipboard::Handle(const xcb_generic_event_t* event, bool* lost)
{
  const uint8 type = event->response_type & 0x7f;
  if (type == XCB_SELECTION_CLEAR) {
    // With a taking at time 5000, a clear stamped 4200 leaves text and ownership alone, yet still
    // returns true because it concerned our window.
    const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
    if (clear->owner != window || clear->selection != atoms[CLIPBOARD])
      return false;
    // A clear from before our latest taking is about an older one.
    if (owned && (ownedSince == XCB_CURRENT_TIME || clear->time >= ownedSince)) {
      owned = false;
      text = nullptr;
      *lost = true;
    }
    return true;
  }
  if (type == XCB_SELECTION_REQUEST) {
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request->owner != window)
      return false;
    Answer(request);
    return true;
  }
  return false;
}

// A refused request is notified too, or the requestor would go on waiting. Serve stands last in
// the condition because it writes the property, which must not happen for a request dated before
// our taking.
void X11Clipboard::Answer(const xcb_selection_request_event_t* request)
{
  const bool served = owned && request->selection == atoms[CLIPBOARD] &&
                      (request->time == XCB_CURRENT_TIME || request->time >= ownedSince) &&
                      Serve(request->requestor, AnswerProperty(request), request->target);
  NotifyRequestor(connection, request, served);
}

bool X11Clipboard::Serve(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target)
{
  if (target == atoms[TARGETS]) {
    // Each target listed here needs a branch below that serves it. With null text only these two
    // remain, and both are answered before the null check.
    std::vector<xcb_atom_t> targets{atoms[TARGETS], atoms[TIMESTAMP]};
    if (text != nullptr)
      targets.insert(targets.end(), {atoms[UTF8_STRING], atoms[TEXT_PLAIN_UTF8],
                                     atoms[TEXT_PLAIN], atoms[TEXT], xcb_atom_t{XCB_ATOM_STRING}});
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32>(targets.size()), targets.data());
    return true;
  }
  if (target == atoms[TIMESTAMP]) {
    const uint32 time = ownedSince;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER,
                        32, 1, &time);
    return true;
  }
  if (text == nullptr)
    return false;
  std::string bytes;
  xcb_atom_t type = 0;
  // TEXT leaves the encoding to the owner, so the property's type has to name the one chosen,
  // UTF8_STRING. The text/plain targets get their own name back as type.
  if (target == atoms[UTF8_STRING] || target == atoms[TEXT]) {
    bytes.assign(text->String(), static_cast<size_t>(text->Length()));
    type = atoms[UTF8_STRING];
  } else if (target == atoms[TEXT_PLAIN_UTF8] || target == atoms[TEXT_PLAIN]) {
    // Programs that ask for bare text/plain read it as UTF-8 too.
    bytes.assign(text->String(), static_cast<size_t>(text->Length()));
    type = target;
  } else if (target == XCB_ATOM_STRING) {
    bytes = Latin1(*text);
    type = XCB_ATOM_STRING;
  } else {
    return false;
  }
  // Text too long for one request would need INCR; a link never is.
  if (bytes.size() > maxBytes)
    return false;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                      static_cast<uint32>(bytes.size()), bytes.data());
  return true;
}
