#pragma once

// An image in memory that can be drawn into views and, when it accepts
// views, drawn on by views of its own.
//
// B_RGB32 pixels are 32-bit words whose bytes from the lowest address are
// blue, green, red and an unused fourth byte (the bitmap counts as opaque).
// B_RGBA32 pixels have the same order with a straight (not premultiplied)
// alpha. B_CMAP8 pixels are indices into system_colors(), rows padded to
// four bytes, B_TRANSPARENT_MAGIC_CMAP8 transparent. Writes through Bits()
// show in the next drawing that reads the bitmap.
//
// A bitmap whose bounds cover no pixel (or too many) is invalid: it has no
// bits and draws nothing. Deleting a bitmap deletes its views.
//
// Bits() is the same memory for the bitmap's whole life: BitsLength()
// bytes, BytesPerRow() bytes a row with nothing between the rows. Drawing
// the bitmap into a view copies its pixels.
//
// A bitmap made for a scaled screen (a scale above 1, as BScreen::Scale
// gives it) is as large as its bounds in logical pixels, the units views and
// drawing speak, and holds scale times as many pixels a side (the device
// pixels whose centres fall inside it):
// Bits() and BytesPerRow() are those. Its views draw at that resolution, and
// drawn into a view it takes its logical size.

#include <memory>

#include "InterfaceDefs.h"
#include "Locker.h"
#include "Rect.h"

class BView;
class BitmapSurface;

enum : uint32 {
  B_BITMAP_ACCEPTS_VIEWS = 0x00000001,
};

class BBitmap {
public:
  BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
          bool needsContiguousMemory = false);
  // flags: B_BITMAP_ACCEPTS_VIEWS or 0. scale: device pixels a side for each
  // logical pixel, 1 to 4; another makes the bitmap invalid.
  BBitmap(BRect bounds, uint32 flags, color_space space, float scale = 1);
  BBitmap(const BBitmap&) = delete;
  BBitmap& operator=(const BBitmap&) = delete;
  virtual ~BBitmap();

  // B_OK, B_BAD_VALUE for a bad size or colour space, B_NO_MEMORY.
  [[nodiscard]] status_t InitCheck() const;
  bool IsValid() const { return InitCheck() == B_OK; }

  // The lock that drawing into the bitmap's views needs; recursive.
  bool Lock() { return locker.Lock(); }
  void Unlock() { locker.Unlock(); }
  bool IsLocked() const { return locker.IsLocked(); }

  void* Bits() const;
  int32 BitsLength() const;
  int32 BytesPerRow() const;
  BRect Bounds() const { return bounds; }
  color_space ColorSpace() const { return space; }
  // Device pixels a side for each logical pixel; 1 for an invalid bitmap.
  float Scale() const;

  // Copies length bytes of pixels in colour space from data, laid out as
  // this bitmap's rows (of its pixels, not its logical ones) would be in that space, starting offset bytes into
  // that layout; converts when the spaces differ. Bytes past the end of the
  // bitmap are ignored.
  void SetBits(const void* data, int32 length, int32 offset, color_space from);

  // Views drawing into the bitmap, for a valid bitmap that accepts views;
  // otherwise AddChild refuses the view (the caller keeps it). Their
  // coordinates are the bitmap's logical pixels, (0, 0) at its top left. They belong
  // to no window: they get no hooks and no updates, and draw at once.
  void AddChild(BView* view);
  bool RemoveChild(BView* view);
  int32 CountChildren() const;
  BView* ChildAt(int32 index) const;
  BView* FindView(const char* name) const;

private:
  friend class BView; // draws it, and draws on it

  BRect bounds;
  color_space space;
  BLocker locker;
  status_t status = B_NO_INIT;
  std::unique_ptr<BitmapSurface> surface; // null when the bitmap is invalid
  std::unique_ptr<BView> root; // holds the views; only when they are accepted
};
