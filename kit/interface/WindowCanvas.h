#pragma once

// A window's backing store: what the window's views draw on, the damage
// they leave, the updates they ask for, and the handing of what changed to
// the display server.
//
// Threads: used with the window locked. The pixels are the window's
// FrameBuffer, which the display shows from: drawing marks the frame
// unfinished, Present finished.

#include <atomic>
#include <memory>

#include <cairo.h>

#include "Canvas.h"
#include "Damage.h"
#include "FrameBuffer.h"

class BWindow;

class WindowCanvas final : public Canvas {
public:
  // Asks the window's thread to update: posted when a view is invalidated
  // outside a message, so that the update does not wait for the next one.
  static constexpr uint32 UpdateMessage = 'iupd';
  // Asks the window's thread to take the desktop's new scale.
  static constexpr uint32 RescaleMessage = 'iscl';

  // A backing store of width by height pixels.
  WindowCanvas(BWindow* window, int32 width, int32 height);
  ~WindowCanvas() override;

  void SetServerWindow(int32 id) { serverWindow = id; }
  // Pixel counts; the whole window becomes invalid.
  void Resize(int32 width, int32 height);
  // Takes the server's scale: the frame's device pixels follow it, and the
  // whole window becomes invalid when they change.
  void Rescale();
  int32 Width() const { return width; }
  int32 Height() const { return height; }

  // The area asked to be updated since the last call, and forgets it.
  BRect TakeInvalid();
  // Marks the frame finished and hands what changed since the last present
  // to the server.
  void Present();

  void Invalidate(const BRect& area) override;
  void Flush() override { Present(); }

protected:
  cairo_surface_t* PrepareSurface(const Region& area) override;
  void SurfaceChanged(const BRect& changed) override;

private:
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };

  BWindow* window;
  int32 serverWindow = 0;
  int32 width;
  int32 height;
  float scale = 1; // the frame's device pixels per canvas pixel
  const std::shared_ptr<FrameBuffer> frame = std::make_shared<FrameBuffer>();
  // Over frame's pixels (RGB24, width by height); null when it has none.
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> backing;
  Damage dirty;  // drawn since the last present, in frame pixels
  BRect invalid; // to be updated
  std::atomic<bool> updatePosted{false}; // an update message waits in the queue
};
