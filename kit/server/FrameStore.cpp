#include "FrameStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// The pixels a rectangle touches, edges included, within the largest frame;
// invalid for NaN. Clamped first so that the conversion to whole pixels is
// defined for any float.
BRect WholePixels(BRect rect)
{
  if (std::isnan(rect.left) || std::isnan(rect.top) || std::isnan(rect.right) ||
      std::isnan(rect.bottom))
    return BRect();
  constexpr float Last = WindowSpec::MaxSide - 1;
  auto limit = [](float value) { return std::clamp(value, -1.0f, Last + 1); };
  return BRect(limit(std::floor(rect.left)), limit(std::floor(rect.top)),
               limit(std::ceil(rect.right)), limit(std::ceil(rect.bottom))) &
         BRect(0, 0, Last, Last);
}

} // namespace

bool FrameStore::Post(const std::shared_ptr<FrameBuffer>& posted, std::span<const BRect> dirty)
{
  if (posted == nullptr)
    return false;
  auto use = state.Lock();
  if (posted != use->frame) {
    use->frame = posted;
    // Whatever size it has, all of it is new.
    use->shownWidth = use->shownHeight = 0;
    use->damage.Clear();
    use->damage.Include(BRect(0, 0, WindowSpec::MaxSide - 1, WindowSpec::MaxSide - 1));
  }
  for (const BRect& rect : dirty)
    if (const BRect added = WholePixels(rect); added.IsValid())
      use->damage.Include(added);
  const bool queue = !use->queued && !use->damage.IsEmpty();
  use->queued = use->queued || queue;
  return queue;
}

bool FrameStore::DamageAll()
{
  auto use = state.Lock();
  if (use->frame == nullptr)
    return false;
  use->damage.Include(BRect(0, 0, WindowSpec::MaxSide - 1, WindowSpec::MaxSide - 1));
  const bool queue = !use->queued;
  use->queued = true;
  return queue;
}

void FrameStore::Hold()
{
  state.Lock()->queued = false;
}

void FrameStore::PresentTo(DisplayBackend& backend, int32 window)
{
  std::scoped_lock onePresent(presenting);
  std::shared_ptr<FrameBuffer> source;
  {
    auto use = state.Lock();
    use->queued = false;
    if (use->damage.IsEmpty() || use->frame == nullptr || use->beingRead != nullptr)
      return;
    source = use->frame;
  }
  // Never wait on a window: one that is drawing posts again when its
  // update is complete.
  if (!source->BeginReading())
    return;
  if (source->Pixels() == nullptr) {
    source->EndReading();
    return;
  }

  const int32 width = source->Width(), height = source->Height();
  const BRect bounds(0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
  std::array<BRect, Damage::MaxRects> shown;
  std::size_t count = 0;
  // A frame replaced meanwhile keeps the damage for the new one, which its
  // post has queued.
  if (auto use = state.Lock(); use->frame == source) {
    if (width != use->shownWidth || height != use->shownHeight) {
      use->damage.Include(bounds);
      use->shownWidth = width;
      use->shownHeight = height;
    }
    for (const BRect& rect : use->damage.Rects())
      if (const BRect clipped = rect & bounds; clipped.IsValid())
        shown[count++] = clipped;
    use->damage.Clear();
  }
  const std::span<const BRect> rects(shown.data(), count);
  if (count == 0) {
    source->EndReading();
    return;
  }
  const FrameView view{source->Pixels(), source->BytesPerRow(), width, height,
                       source->MemoryFile(), source->MemoryId()};
  // Marked first: the display may report the end of the read on another
  // thread before Present has returned.
  state.Lock()->beingRead = source;
  if (backend.Present(window, view, rects))
    return;
  auto use = state.Lock();
  if (use->beingRead == source)
    std::exchange(use->beingRead, nullptr)->EndReading();
}

bool FrameStore::EndRead()
{
  auto use = state.Lock();
  if (use->beingRead == nullptr)
    return false;
  std::exchange(use->beingRead, nullptr)->EndReading();
  const bool queue = !use->queued && !use->damage.IsEmpty();
  use->queued = use->queued || queue;
  return queue;
}
