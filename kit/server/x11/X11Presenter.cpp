#include "X11Presenter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Whole pixels of a rectangle clipped to width by height; false when
// nothing is left.
bool Clip(const BRect& rect, int32 width, int32 height, int32& left, int32& top, int32& right,
          int32& bottom)
{
  left = std::max(0, static_cast<int32>(rect.left));
  top = std::max(0, static_cast<int32>(rect.top));
  right = std::min(width - 1, static_cast<int32>(rect.right));
  bottom = std::min(height - 1, static_cast<int32>(rect.bottom));
  return left <= right && top <= bottom;
}

} // namespace

void X11Presenter::Open(xcb_connection_t* newConnection, uint8 newDepth, bool canAttach)
{
  std::scoped_lock guard(presentLock);
  connection = newConnection;
  depth = newDepth;
  maxRequestBytes = xcb_get_maximum_request_length(connection) * 4;
  sharedMemory = canAttach;
  gc = 0;
}

void X11Presenter::Close()
{
  std::scoped_lock guard(presentLock);
  for (auto& [id, target] : targets)
    DetachSegment(target);
  targets.clear();
  if (own != nullptr)
    xcb_disconnect(own);
  own = nullptr;
  ownGc = 0;
  connection = nullptr;
}

void X11Presenter::Add(int32 window, xcb_window_t xid, int32 width, int32 height)
{
  std::scoped_lock guard(presentLock);
  if (gc == 0) {
    gc = xcb_generate_id(connection);
    const uint32 noExposures = 0;
    xcb_create_gc(connection, gc, xid, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
  // Requests of two connections keep no order between them: the window
  // must be known to the server before a frame for it comes over the own
  // connection. One round trip per window, when it is made.
  if (sharedMemory)
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  targets[window] = Target{.xid = xid, .width = width, .height = height};
}

void X11Presenter::Remove(int32 window)
{
  std::scoped_lock guard(presentLock);
  auto found = targets.find(window);
  if (found == targets.end())
    return;
  DetachSegment(found->second);
  targets.erase(found);
  if (own != nullptr)
    xcb_flush(own);
}

void X11Presenter::Resize(int32 window, int32 width, int32 height)
{
  std::scoped_lock guard(presentLock);
  if (auto found = targets.find(window); found != targets.end()) {
    found->second.width = width;
    found->second.height = height;
  }
}

void X11Presenter::Present(int32 window, const FrameView& frame, std::span<const BRect> rects,
                           bool& wake)
{
  wake = false;
  std::scoped_lock guard(presentLock);
  auto found = targets.find(window);
  if (found == targets.end())
    return;
  Target& target = found->second;
  if (sharedMemory && frame.memoryFile >= 0 && PresentShared(target, frame, rects, wake))
    return;
  PresentInPieces(target, frame, rects);
  if (!displayThread.IsCurrent()) {
    xcb_flush(connection);
    wake = true;
  }
}

bool X11Presenter::Connect(xcb_window_t drawable)
{
  if (own != nullptr)
    return true;
  own = xcb_connect(nullptr, nullptr);
  const xcb_query_extension_reply_t* shm =
      xcb_connection_has_error(own) == 0 ? xcb_get_extension_data(own, &xcb_shm_id) : nullptr;
  if (shm == nullptr || !shm->present) {
    xcb_disconnect(own);
    own = nullptr;
    sharedMemory = false;
    return false;
  }
  completionEvent = static_cast<uint8>(shm->first_event + XCB_SHM_COMPLETION);
  ownGc = xcb_generate_id(own);
  const uint32 noExposures = 0;
  xcb_create_gc(own, ownGc, drawable, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return true;
}

void X11Presenter::TakeErrors(std::vector<xcb_generic_error_t>& taken)
{
  taken.clear();
  // Without taking the lock, which a present holds while the server reads.
  if (!errorsWaiting.exchange(false))
    return;
  std::scoped_lock guard(presentLock);
  taken.swap(errors);
}

bool X11Presenter::PresentShared(Target& target, const FrameView& frame,
                                 std::span<const BRect> rects, bool& errorsCame)
{
  if (!Connect(target.xid))
    return false;
  if (target.segmentMemory != frame.memoryId) {
    DetachSegment(target);
    const int file = dup(frame.memoryFile);
    if (file < 0)
      return false;
    const xcb_shm_seg_t segment = xcb_generate_id(own);
    // Checked once per frame memory: a server that cannot map it (another
    // machine's, a restricted one) gets the rows sent instead from now on.
    // XCB closes the duplicate once it is sent.
    xcb_generic_error_t* error =
        xcb_request_check(own, xcb_shm_attach_fd_checked(own, segment, file, 1));
    if (error != nullptr) {
      std::free(error);
      sharedMemory = false;
      return false;
    }
    target.segment = segment;
    target.segmentMemory = frame.memoryId;
  }
  const int32 shownWidth = std::min(target.width, frame.width);
  const int32 shownHeight = std::min(target.height, frame.height);
  // Only the last put asks for a completion: the server does them in order.
  size_t last = rects.size();
  int32 left = 0, top = 0, right = 0, bottom = 0;
  for (size_t i = 0; i < rects.size(); ++i)
    if (Clip(rects[i], shownWidth, shownHeight, left, top, right, bottom))
      last = i;
  if (last == rects.size())
    return true;
  uint32 sequence = 0;
  for (size_t i = 0; i <= last; ++i) {
    if (!Clip(rects[i], shownWidth, shownHeight, left, top, right, bottom))
      continue;
    sequence = xcb_shm_put_image(
        own, target.xid, ownGc, static_cast<uint16>(frame.width),
        static_cast<uint16>(frame.height), static_cast<uint16>(left), static_cast<uint16>(top),
        static_cast<uint16>(right - left + 1), static_cast<uint16>(bottom - top + 1),
        static_cast<int16>(left), static_cast<int16>(top), depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
        i == last ? 1 : 0, target.segment, 0).sequence;
  }
  errorsCame = WaitForPut(sequence);
  return true;
}

bool X11Presenter::WaitForPut(uint32 sequence)
{
  xcb_flush(own);
  // Only puts travel here, one present at a time: the completion of the
  // last, or its error, ends the read. A lost connection ends it too; the
  // display thread reports the loss.
  constexpr std::size_t MaxErrors = 16;
  bool errorsCame = false;
  while (xcb_generic_event_t* event = xcb_wait_for_event(own)) {
    const uint8 type = event->response_type & 0x7f;
    bool done = type == completionEvent;
    if (type == 0) {
      const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
      done = error->full_sequence == sequence;
      if (errors.size() < MaxErrors)
        errors.push_back(*error);
      errorsCame = true;
      errorsWaiting = true;
    }
    std::free(event);
    if (done)
      break;
  }
  return errorsCame;
}

void X11Presenter::PresentInPieces(Target& target, const FrameView& frame,
                                   std::span<const BRect> rects)
{
  const int32 shownWidth = std::min(target.width, frame.width);
  const int32 shownHeight = std::min(target.height, frame.height);
  // A put request is 24 bytes before its data.
  constexpr uint32 Header = 24;
  int32 left = 0, top = 0, right = 0, bottom = 0;
  for (const BRect& rect : rects) {
    if (!Clip(rect, shownWidth, shownHeight, left, top, right, bottom))
      continue;
    const uint32 rowBytes = static_cast<uint32>(right - left + 1) * 4;
    const int32 rowsPerPiece =
        std::max(1, static_cast<int32>((std::min<uint32>(maxRequestBytes, 1u << 20) - Header) / rowBytes));
    for (int32 y = top; y <= bottom; y += rowsPerPiece) {
      const int32 rows = std::min(rowsPerPiece, bottom - y + 1);
      pieces.resize(static_cast<size_t>(rows) * rowBytes);
      for (int32 row = 0; row < rows; ++row)
        std::memcpy(&pieces[static_cast<size_t>(row) * rowBytes],
                    frame.pixels + static_cast<size_t>(y + row) * frame.bytesPerRow + left * 4, rowBytes);
      xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target.xid, gc,
                    static_cast<uint16>(right - left + 1), static_cast<uint16>(rows),
                    static_cast<int16>(left), static_cast<int16>(y), 0, depth,
                    static_cast<uint32>(pieces.size()), pieces.data());
    }
  }
}

void X11Presenter::DetachSegment(Target& target)
{
  if (target.segment != 0 && own != nullptr)
    xcb_shm_detach(own, target.segment);
  target.segment = 0;
  target.segmentMemory = 0;
}
