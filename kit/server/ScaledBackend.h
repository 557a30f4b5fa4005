#pragma once

// The display in logical pixels: every geometry the server and the kit
// speak of is logical, and the display's is in device pixels, logical times
// the desktop's scale. This back-end stands between the two: it converts
// window frames, positions and sizes on their way to the display, and the
// pointer, moves and sizes the display reports on their way back. Frames
// and the rectangles presented from them are device pixels already: they
// pass as they are, and so do cursors, which the display scales itself. A
// drag's image passes as it is when it was made at the desktop's scale and
// is enlarged (or reduced) to it otherwise, its hot spot scaled with it.
//
// When the desktop's scale changes, every window keeps its logical frame
// and takes the device frame of the new scale; then the listener hears
// ScaleChanged. Display thread only, as the back-end it converts for.

#include <memory>
#include <unordered_map>

#include "DisplayBackend.h"

class ScaledBackend final : public DisplayBackend, private DisplayBackend::Listener {
public:
  explicit ScaledBackend(std::unique_ptr<DisplayBackend> device) : device(std::move(device)) {}

  DisplayBackend& Device() { return *device; }

  [[nodiscard]] status_t Open(BString& whyNot) override;
  void Close() override;
  BRect ScreenFrame() override;
  float Scale() override { return scale; }
  [[nodiscard]] status_t CreateWindow(int32 window, const WindowSpec& windowSpec, BString& whyNot) override;
  void DestroyWindow(int32 window) override;
  void ShowWindow(int32 window) override { device->ShowWindow(window); }
  void HideWindow(int32 window) override { device->HideWindow(window); }
  void SetTitle(int32 window, const char* title) override { device->SetTitle(window, title); }
  void MoveWindow(int32 window, BPoint screenLeftTop) override;
  void ResizeWindow(int32 window, int32 width, int32 height) override;
  void SetResizable(int32 window, bool resizable) override { device->SetResizable(window, resizable); }
  void ActivateWindow(int32 window) override { device->ActivateWindow(window); }
  void FocusWindow(int32 window) override { device->FocusWindow(window); }
  void RaiseWindow(int32 window) override { device->RaiseWindow(window); }
  void SetOwner(int32 window, int32 owner) override { device->SetOwner(window, owner); }
  [[nodiscard]] bool GrabPointer(int32 window) override { return device->GrabPointer(window); }
  BRect WindowFrame(int32 window) override;
  bool Present(int32 window, const FrameView& frame, std::span<const BRect> rects) override
  {
    return device->Present(window, frame, rects);
  }
  bool PresentsFromAnyThread() const override { return device->PresentsFromAnyThread(); }
  void SetIcon(std::span<const uint32> icon) override { device->SetIcon(icon); }
  void SetCursor(const CursorBitmap& cursor) override { device->SetCursor(cursor); }
  void SetCursor(SystemCursor cursor) override { device->SetCursor(cursor); }
  void SetClipboard(std::shared_ptr<const BString> text) override { device->SetClipboard(std::move(text)); }
  void StartDrag(int32 window, const DragOffer& offer, DirectSave save) override;
  void WaitForEvents(bigtime_t deadline, DisplayBackend::Listener& listener) override;
  void Wake() override { device->Wake(); }

private:
  // Where a window is, in logical pixels.
  struct Placement {
    BPoint leftTop;
    int32 width = 1;
    int32 height = 1;
  };

  // A logical point at the nearest whole device pixel (sizes are
  // FrameSide's, the frames' own), and a device point in logical pixels.
  BPoint Device(BPoint logical) const;
  BPoint Logical(BPoint device) const;
  void Place(int32 window, const Placement& placement);

  // DisplayBackend::Listener: the device's events, converted for outer.
  void HandleEvent(const BackendEvent& event) override;
  void ClipboardLost() override { outer->ClipboardLost(); }

  std::unique_ptr<DisplayBackend> device;
  float scale = 1;
  std::unordered_map<int32, Placement> placements;
  DisplayBackend::Listener* outer = nullptr; // during WaitForEvents
};
