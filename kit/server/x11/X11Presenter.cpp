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
}

void X11Presenter::Resize(int32 window, int32 width, int32 height)
{
  std::scoped_lock guard(presentLock);
  if (auto found = targets.find(window); found != targets.end()) {
    found->second.width = width;
    found->second.height = height;
  }
}

bool X11Presenter::BeingRead()
{
  std::scoped_lock guard(presentLock);
  return std::any_of(targets.begin(), targets.end(),
                     [](const auto& entry) { return entry.second.readingSequence != 0; });
}

int32 X11Presenter::Completed(xcb_drawable_t xid)
{
  std::scoped_lock guard(presentLock);
  for (auto& [id, target] : targets) {
    if (target.xid == xid && target.readingSequence != 0) {
      target.readingSequence = 0;
      return id;
    }
  }
  return 0;
}

int32 X11Presenter::Failed(uint32 sequence)
{
  std::scoped_lock guard(presentLock);
  int32 read = 0;
  for (auto& [id, target] : targets) {
    if (target.readingSequence != 0 && target.readingSequence == sequence) {
      target.readingSequence = 0;
      read = id;
    }
  }
  return read;
}

bool X11Presenter::Present(int32 window, const FrameView& frame, std::span<const BRect> rects,
                           bool& wake)
{
  wake = false;
  std::scoped_lock guard(presentLock);
  auto found = targets.find(window);
  if (found == targets.end())
    return false;
  Target& target = found->second;
  bool read = false;
  const bool later = sharedMemory && frame.memoryFile >= 0 && PresentShared(target, frame, rects, read);
  if (!later) {
    PresentInPieces(target, frame, rects);
    read = true;
  }
  if (!displayThread.IsCurrent()) {
    xcb_flush(connection);
    wake = read;
  }
  return later;
}

bool X11Presenter::PresentShared(Target& target, const FrameView& frame,
                                 std::span<const BRect> rects, bool& read)
{
  if (target.segmentMemory != frame.memoryId) {
    read = true;
    DetachSegment(target);
    const int file = dup(frame.memoryFile);
    if (file < 0)
      return false;
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // Checked once per frame memory: a server that cannot map it (another
    // machine's, a restricted one) gets the rows sent instead from now on.
    // XCB closes the duplicate once it is sent.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment, file, 1));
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
    return false;
  for (size_t i = 0; i <= last; ++i) {
    if (!Clip(rects[i], shownWidth, shownHeight, left, top, right, bottom))
      continue;
    const xcb_void_cookie_t put = xcb_shm_put_image(
        connection, target.xid, gc, static_cast<uint16>(frame.width),
        static_cast<uint16>(frame.height), static_cast<uint16>(left), static_cast<uint16>(top),
        static_cast<uint16>(right - left + 1), static_cast<uint16>(bottom - top + 1),
        static_cast<int16>(left), static_cast<int16>(top), depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
        i == last ? 1 : 0, target.segment, 0);
    target.readingSequence = put.sequence;
  }
  return true;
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
  if (target.segment != 0)
    xcb_shm_detach(connection, target.segment);
  target.segment = 0;
  target.segmentMemory = 0;
}
