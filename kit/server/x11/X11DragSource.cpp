/*
 * Runs the source side of an XDND drag that lets the target choose where a file is saved
 * (XdndDirectSave0). Start shows the image and begins Tracking; Moved finds the window under the
 * pointer and sends it enter, position and leave messages, while its answers come back through
 * Handle. Released drops at once, waits in AwaitStatus for an outstanding answer, or gives up.
 * After the drop the state goes from AwaitRequest, where Answer calls save, to AwaitFinished, and
 * End returns it to Idle. Each wait has a deadline that CheckDeadline enforces.
 */
#include "X11DragSource.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "X11Reply.h"
#include "X11Selections.h"

namespace {

// How long a target may take to answer a position after the release, to
// ask for the file after the drop, and to finish after our answer.
constexpr bigtime_t statusTime = 2000000;
constexpr bigtime_t requestTime = 15000000;
constexpr bigtime_t finishTime = 15000000;
// The XDND version we speak.
constexpr uint32 ourVersion = 5;
// Windows nest no deeper than this on any desktop.
constexpr int maxDepth = 32;

// A 32-bit TrueColor visual, for an image with alpha; 0 for none.
xcb_visualid_t FindArgbVisual(const xcb_screen_t* screen)
{
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem != 0;
       xcb_depth_next(&depths)) {
    if (depths.data->depth != 32)
      continue;
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0;
         xcb_visualtype_next(&visuals)) {
      if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
        return visuals.data->visual_id;
    }
  }
  return 0;
}

} // namespace

// The source window is never mapped. It owns the selection, carries the proposed file name and is
// the address targets reply to. The colormap is needed because a window with another visual than
// its parent cannot inherit the parent's.
void X11DragSource::Open(xcb_connection_t* newConnection, const xcb_screen_t* newScreen,
                         const X11Atoms& newAtoms)
{
  connection = newConnection;
  screen = newScreen;
  atoms = newAtoms;
  source = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, source, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  argbVisual = FindArgbVisual(screen);
  argbColormap = 0;
  if (argbVisual != 0) {
    argbColormap = xcb_generate_id(connection);
    xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, argbColormap, screen->root,
                        argbVisual);
  }
  state = State::Idle;
}

void X11DragSource::Close()
{
  if (connection == nullptr)
    return;
  if (state == State::Tracking || state == State::AwaitStatus)
    Cancel();
  // End may delete a property of source, so it has to run before that window is destroyed.
  End();
  xcb_destroy_window(connection, source);
  if (argbColormap != 0)
    xcb_free_colormap(connection, argbColormap);
  source = argbColormap = 0;
  connection = nullptr;
}

// A drag still before its drop is cancelled, which tells its target; one already dropped is just
// ended here. Without a file name the image still follows the pointer, but Moved looks for no
// target.
void X11DragSource::Start(const DragOffer& offer, DisplayBackend::DirectSave directSave,
                          BPoint root, xcb_timestamp_t time)
{
  if (state == State::Tracking || state == State::AwaitStatus)
    Cancel();
  End();
  // End clears save, so the new one may be stored only after it.
  save = std::move(directSave);
  offersFile = !offer.fileName.IsEmpty();
  if (offersFile) {
    xcb_set_selection_owner(connection, source, atoms[XdndSelection], time);
    // The name proposed, with its NUL: PCManFM reads one byte past the
    // name and takes that byte into the name unless it is a NUL.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, source, atoms[XdndDirectSave0],
                        atoms[TEXT_PLAIN], 8, static_cast<uint32>(offer.fileName.Length()) + 1,
                        offer.fileName.String());
  }
  // Moved returns at once in any other state, so this is set before the call below.
  state = State::Tracking;
  ShowImage(offer, root);
  Moved(root, time);
}

void X11DragSource::Moved(BPoint root, xcb_timestamp_t time)
{
  if (state != State::Tracking)
    return;
  pointer = root;
  pointerTime = time;
  MoveImage(root);
  const Target found = offersFile ? FindTarget(root) : Target();
  // Only the window is compared, so the proxy and version found on entering stay in use while the
  // pointer remains there. Leave has to come before the assignment, because it sends to the old
  // target.
  if (found.window != target.window) {
    Leave();
    target = found;
    // The version to speak goes in the top byte: a target of version 3 gets 3 << 24, one of
    // version 6 gets 5 << 24. The low bit stays 0, which says that the types fit in this message.
    if (target.window != 0)
      Send(atoms[XdndEnter], std::min(target.version, ourVersion) << 24, atoms[XdndDirectSave0], 0,
           0);
  }
  if (target.window == 0)
    return;
  // One position at a time: the next waits for the answer to this one.
  if (statusPending) {
    // Only a flag is kept, since pointer already holds the newest place. If three moves arrive
    // while an answer is due, one position goes out afterwards, with the last of them.
    positionWaiting = true;
    return;
  }
  SendPosition();
}

// An acceptance counts only when no answer is outstanding, because it then belongs to the last
// position sent. With one outstanding, the decision passes to Handle, or to CheckDeadline after
// two seconds.
void X11DragSource::Released(xcb_timestamp_t time)
{
  if (state != State::Tracking)
    return;
  pointerTime = time;
  HideImage();
  if (target.window != 0 && accepted && !statusPending) {
    Drop();
    return;
  }
  if (target.window != 0 && statusPending) {
    state = State::AwaitStatus;
    deadline = MonotonicNow() + statusTime;
    return;
  }
  Leave();
  End();
}

// After the drop this does nothing: the target may already be asking for the file, and the drag
// ends by its finish or by the deadline.
void X11DragSource::Cancel()
{
  if (state != State::Tracking && state != State::AwaitStatus)
    return;
  Leave();
  End();
}

// True means that the event was meant for this window, even when nothing was done with it, as with
// a late message from a target already left.
bool X11DragSource::Handle(const xcb_generic_event_t* event)
{
  const uint8 type = event->response_type & 0x7f;
  if (type == XCB_SELECTION_REQUEST) {
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request->owner != source)
      return false;
    Answer(request);
    return true;
  }
  if (type == XCB_SELECTION_CLEAR)
    return reinterpret_cast<const xcb_selection_clear_event_t*>(event)->owner == source;
  if (type != XCB_CLIENT_MESSAGE)
    return false;
  const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
  if (message->window != source || message->format != 32)
    return false;
  // Only the target we speak with is heard.
  if (target.window == 0 || message->data.data32[0] != target.window)
    return true;
  if (message->type == atoms[XdndStatus]) {
    statusPending = false;
    // Bit 0 of the second word says whether the target would take a drop here.
    accepted = (message->data.data32[1] & 1) != 0;
    if (state == State::Tracking && positionWaiting) {
      SendPosition();
    } else if (state == State::AwaitStatus) {
      if (accepted) {
        Drop();
      } else {
        Leave();
        End();
      }
    }
  } else if (message->type == atoms[XdndFinished] &&
             (state == State::AwaitRequest || state == State::AwaitFinished)) {
    // This is accepted in AwaitRequest as well, for a target that finishes without ever asking for
    // the file.
    End();
  }
  return true;
}

// now must come from the same clock as MonotonicNow, which set the deadline. Only a target that
// has not had the drop is told to leave.
void X11DragSource::CheckDeadline(bigtime_t now)
{
  if (now < deadline)
    return;
  if (state == State::AwaitStatus)
    Leave();
  End();
}

// Walks down from the root, asking at each level which child lies under the point, until a window
// announces XDND version 3 or later. This costs round trips to the server on each move. Our own
// image ends the walk without a target.
X11DragSource::Target X11DragSource::FindTarget(BPoint root)
{
  const auto x = static_cast<int16>(root.x);
  const auto y = static_cast<int16>(root.y);
  xcb_window_t window = screen->root;
  for (int depth = 0; depth < maxDepth; ++depth) {
    X11Reply<xcb_translate_coordinates_reply_t> place{xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, screen->root, window, x, y), nullptr)};
    if (!place || place->child == XCB_WINDOW_NONE)
      return {};
    window = place->child;
    if (window == image)
      return {};
    if (const uint32 version = AwareVersion(window); version >= 3) {
      const xcb_window_t proxy = Proxy(window);
      // The messages name window, but are sent to the proxy where there is a valid one.
      return {window, proxy != 0 ? proxy : window, version};
    }
  }
  return {};
}

// A window can vanish between being found and being asked. That error, like a missing or malformed
// property, gives 0, which FindTarget treats as not taking part.
uint32 X11DragSource::AwareVersion(xcb_window_t window)
{
  xcb_generic_error_t* error = nullptr;
  X11Reply<xcb_get_property_reply_t> aware{xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, window, atoms[XdndAware], XCB_ATOM_ATOM, 0, 1), &error)};
  std::free(error);
  // Other programs write this property, so type, format and length are checked before four bytes
  // are read from it.
  if (!aware || aware->type != XCB_ATOM_ATOM || aware->format != 32 ||
      xcb_get_property_value_length(aware.get()) < 4)
    return 0;
  return *static_cast<const uint32*>(xcb_get_property_value(aware.get()));
}

xcb_window_t X11DragSource::Proxy(xcb_window_t window)
{
  const auto proxyOf = [this](xcb_window_t of) -> xcb_window_t {
    xcb_generic_error_t* error = nullptr;
    X11Reply<xcb_get_property_reply_t> proxy{xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, of, atoms[XdndProxy], XCB_ATOM_WINDOW, 0, 1), &error)};
    std::free(error);
    if (!proxy || proxy->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(proxy.get()) < 4)
      return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(proxy.get()));
  };
  // A proxy is one only when it names itself as well; a stale one is not.
  const xcb_window_t proxy = proxyOf(window);
  return proxy != 0 && proxyOf(proxy) == proxy ? proxy : 0;
}

// The first word is our own window, which tells the target where to answer. An empty event mask
// makes the server deliver to the client that created the receiving window.
void X11DragSource::Send(xcb_atom_t type, uint32 l1, uint32 l2, uint32 l3, uint32 l4)
{
  xcb_client_message_event_t message = {};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = target.window;
  message.type = type;
  message.data.data32[0] = source;
  message.data.data32[1] = l1;
  message.data.data32[2] = l2;
  message.data.data32[3] = l3;
  message.data.data32[4] = l4;
  xcb_send_event(connection, 0, target.sendTo, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&message));
}

void X11DragSource::SendPosition()
{
  // Both coordinates share one word, x in the upper half. Cutting y to 16 bits keeps it out of
  // that half: 300, 200 becomes 0x012C00C8.
  const auto x = static_cast<uint32>(static_cast<uint16>(pointer.x));
  const auto y = static_cast<uint32>(static_cast<uint16>(pointer.y));
  Send(atoms[XdndPosition], 0, x << 16 | y, pointerTime, atoms[XdndActionCopy]);
  statusPending = true;
  positionWaiting = false;
}

// Without a target no message is sent. Once target is cleared, Handle ignores a status still on
// its way from the old one.
void X11DragSource::Leave()
{
  if (target.window != 0)
    Send(atoms[XdndLeave], 0, 0, 0, 0);
  target = Target();
  statusPending = positionWaiting = accepted = false;
}

// The target is kept, since Handle needs it to recognise the sender of XdndFinished.
void X11DragSource::Drop()
{
  Send(atoms[XdndDrop], 0, pointerTime, 0, 0);
  state = State::AwaitRequest;
  deadline = MonotonicNow() + requestTime;
}

void X11DragSource::Answer(const xcb_selection_request_event_t* request)
{
  const xcb_atom_t property = AnswerProperty(request);
  bool served = false;
  // The list of targets is given in any state, so a target may ask for it while the pointer is
  // still over it.
  if (request->selection == atoms[XdndSelection] && request->target == atoms[TARGETS]) {
    const xcb_atom_t targets[] = {atoms[TARGETS], atoms[XdndDirectSave0]};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                        XCB_ATOM_ATOM, 32, 2, targets);
    served = true;
  } else if (request->selection == atoms[XdndSelection] &&
             request->target == atoms[XdndDirectSave0] && state == State::AwaitRequest) {
    // S: saved; E: we could not (or would not) make the file the target
    // named. Either way the target is done with us after it.
    const bool saved = save != nullptr && save(SavedUri());
    const char answer = saved ? 'S' : 'E';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                        XCB_ATOM_STRING, 8, 1, &answer);
    served = true;
    // Leaving AwaitRequest here means that save is called at most once per drop; a repeated
    // request is refused. An 'E' still counts as served, because it is a valid answer.
    state = State::AwaitFinished;
    deadline = MonotonicNow() + finishTime;
  }
  NotifyRequestor(connection, request, served);
}

// Reads from our own window the property that held the proposed name, where the target has put the
// full URI by now. The length of 16384 is in four-byte units, so up to 65536 bytes. A failed read
// gives an empty string, which goes to save as it is.
std::string X11DragSource::SavedUri()
{
  // A file URI fits in 64 KiB many times over.
  X11Reply<xcb_get_property_reply_t> uri{xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, source, atoms[XdndDirectSave0], XCB_GET_PROPERTY_TYPE_ANY,
                       0, 16384),
      nullptr)};
  if (!uri || uri->format != 8)
    return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(uri.get())),
                     static_cast<size_t>(xcb_get_property_value_length(uri.get())));
}

// An image whose sizes do not fit its pixels is not shown, and the drag goes on without one; image
// stays 0, which MoveImage and HideImage check for.
void X11DragSource::ShowImage(const DragOffer& offer, BPoint root)
{
  if (offer.width <= 0 || offer.height <= 0 ||
      offer.pixels.size() != static_cast<size_t>(offer.width) * offer.height)
    return;
  const auto width = static_cast<uint16>(std::min(offer.width, 4096));
  const auto height = static_cast<uint16>(std::min(offer.height, 4096));
  hotSpot = offer.hotSpot;
  X11Reply<xcb_get_selection_owner_reply_t> compositor{xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, atoms[_NET_WM_CM_S]), nullptr)};
  // Without a compositing manager alpha shows as black: then the image is
  // cut to its visible pixels and drawn opaque.
  const bool blended = argbVisual != 0 && compositor && compositor->owner != 0;
  const uint8 depth = blended ? 32 : screen->root_depth;

  std::vector<uint32> pixels(static_cast<size_t>(width) * height);
  std::vector<xcb_rectangle_t> visible;
  for (uint16 y = 0; y < height; ++y) {
    int32 runStart = -1;
    // x runs one past the row, where the pixel counts as transparent, so that a run touching the
    // right edge is closed too. In a row of 4 with pixels 1 to 3 visible, the run starts at 1 and
    // is stored at x = 4 with width 3.
    for (uint16 x = 0; x <= width; ++x) {
      const uint32 pixel = x < width ? offer.pixels[static_cast<size_t>(y) * offer.width + x] : 0;
      const uint32 alpha = pixel >> 24;
      if (x < width) {
        uint32& out = pixels[static_cast<size_t>(y) * width + x];
        // Transparent pixels are taken as they are, which also keeps the division below from
        // dividing by zero.
        if (blended || alpha == 0) {
          out = pixel;
        } else {
          // Back to the straight colour, shown opaque.
          const auto channel = [&](int shift) {
            // Undoes the premultiplied alpha: a channel of 64 at alpha 128 becomes 64 * 255 / 128
            // = 127. The limit of 255 stops a channel larger than its alpha from spilling into the
            // next one.
            return std::min<uint32>(255, ((pixel >> shift) & 0xff) * 255 / alpha) << shift;
          };
          out = 0xff000000u | channel(16) | channel(8) | channel(0);
        }
      }
      if (alpha != 0 && runStart < 0)
        runStart = x;
      if (alpha == 0 && runStart >= 0) {
        // Rows go from top to bottom and runs from left to right, the order that YX_BANDED
        // promises to the server below.
        visible.push_back({static_cast<int16>(runStart), static_cast<int16>(y),
                           static_cast<uint16>(x - runStart), 1});
        runStart = -1;
      }
    }
  }

  imagePixels = xcb_generate_id(connection);
  xcb_create_pixmap(connection, depth, imagePixels, screen->root, width, height);
  const xcb_gcontext_t gc = xcb_generate_id(connection);
  xcb_create_gc(connection, gc, imagePixels, 0, nullptr);
  // Row by row, so that no request grows too large.
  for (uint16 y = 0; y < height; ++y)
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, imagePixels, gc, width, 1, 0,
                  static_cast<int16>(y), 0, depth, width * 4,
                  reinterpret_cast<const uint8*>(&pixels[static_cast<size_t>(y) * width]));
  xcb_free_gc(connection, gc);

  image = xcb_generate_id(connection);
  const uint32 mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                      (blended ? XCB_CW_COLORMAP : 0);
  // The values must follow the order of the mask bits. Without blending the last is left unread,
  // as its bit is not set. The border pixel is given because a window of another depth than its
  // parent cannot inherit the border.
  const uint32 values[] = {imagePixels, 0, 1, argbColormap};
  xcb_create_window(connection, depth, image, screen->root,
                    static_cast<int16>(root.x - hotSpot.x), static_cast<int16>(root.y - hotSpot.y),
                    width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    blended ? argbVisual : screen->root_visual, mask, values);
  // It takes no input, and without alpha shows only what is drawn.
  xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                       XCB_CLIP_ORDERING_UNSORTED, image, 0, 0, 0, nullptr);
  if (!blended)
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_YX_BANDED, image, 0, 0,
                         static_cast<uint32>(visible.size()), visible.data());
  // Mapped only after the shapes are set, so that it does not flash up uncut or catch the pointer.
  xcb_map_window(connection, image);
}

void X11DragSource::MoveImage(BPoint root)
{
  if (image == 0)
    return;
  // The hot spot stays under the pointer: with the pointer at x = 500 and a hot spot of 20, the
  // window goes to 480. It is raised on each move, so that windows raised meanwhile do not cover
  // it.
  const int32 values[] = {static_cast<int32>(root.x - hotSpot.x),
                          static_cast<int32>(root.y - hotSpot.y), XCB_STACK_MODE_ABOVE};
  xcb_configure_window(connection, image,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
                       values);
}

void X11DragSource::HideImage()
{
  if (image != 0)
    xcb_destroy_window(connection, image);
  if (imagePixels != 0)
    xcb_free_pixmap(connection, imagePixels);
  // Clearing both ids makes a second call harmless; Released hides the image and then often
  // reaches End, which does so again.
  image = imagePixels = 0;
}

// Tells the target nothing and forgets it, so Leave has to come first where the target must hear
// of it. The state is tested before it is reset, because the property is there only after a drag
// with a file was started.
void X11DragSource::End()
{
  HideImage();
  if (state != State::Idle && offersFile)
    xcb_delete_property(connection, source, atoms[XdndDirectSave0]);
  state = State::Idle;
  target = Target();
  statusPending = positionWaiting = accepted = false;
  deadline = NoDeadline;
  save = nullptr;
}
