/*
 * Builds a DragOffer in one pass: the message decides the file name, CopyPixels turns the image
 * into premultiplied 32-bit words, and the offset is clamped into the image as the hot spot. The
 * pixels are copied before the hot spot is worked out, because that step tests the size the copy
 * stored. Separately, a callback turns a folder path and a leaf name into a message for the drag's
 * source.
 */
#include "DragOffer.h"

#include <algorithm>
#include <cmath>

#include "AppDefs.h"
#include "Bitmap.h"
#include "Entry.h"
#include "GraphicsDefs.h"
#include "Message.h"

namespace {

bool OffersCopyTarget(const BMessage& message)
{
  int32 action = 0;
  for (int32 i = 0; message.FindInt32("drag:actions", i, &action) == B_OK; ++i) {
    if (static_cast<uint32>(action) == B_COPY_TARGET)
      return true;
  }
  return false;
}

uint32 Premultiplied(rgb_color c)
{
  // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. At alpha 255
  // a channel keeps its value.
  const auto scale = [&](uint8 channel) { return static_cast<uint32>((channel * c.alpha + 127) / 255); };
  return static_cast<uint32>(c.alpha) << 24 | scale(c.red) << 16 | scale(c.green) << 8 |
         scale(c.blue);
}

void CopyPixels(BBitmap& image, drawing_mode mode, DragOffer* offer)
{
  const BRect bounds = image.Bounds();
  // Other colour spaces are read through a copy in B_RGBA32.
  BBitmap converted(bounds, 0, B_RGBA32, image.Scale());
  BBitmap* rgba = &image;
  if (image.ColorSpace() != B_RGBA32) {
    if (!converted.IsValid())
      return;
    converted.SetBits(image.Bits(), image.BitsLength(), 0, image.ColorSpace());
    rgba = &converted;
  }
  // Taken from the buffer, in device pixels, as Bounds() is in logical ones: a row of 256 bytes
  // gives a width of 64.
  offer->width = rgba->BytesPerRow() / 4;
  offer->height = rgba->BitsLength() / rgba->BytesPerRow();
  offer->scale = image.Scale();
  offer->pixels.resize(static_cast<size_t>(offer->width) * offer->height);
  const auto* bits = static_cast<const uint8*>(rgba->Bits());
  for (int32 y = 0; y < offer->height; ++y) {
    const uint8* row = bits + static_cast<size_t>(y) * rgba->BytesPerRow();
    for (int32 x = 0; x < offer->width; ++x) {
      const uint8* p = row + x * 4;
      rgb_color c = make_color(p[2], p[1], p[0], p[3]);
      if (mode == B_OP_COPY)
        c.alpha = 255;
      else if (mode != B_OP_ALPHA)
        c.alpha = c.red == B_TRANSPARENT_COLOR.red && c.green == B_TRANSPARENT_COLOR.green &&
                          c.blue == B_TRANSPARENT_COLOR.blue
                      ? 0
                      : 255;
      offer->pixels[static_cast<size_t>(y) * offer->width + x] = Premultiplied(c);
    }
  }
}

float Within(float value, int32 size)
{
  // std::clamp would hand a NaN back unchanged.
  if (std::isnan(value))
    return 0;
  // With size 32, 40.7 becomes 31 and -3 becomes 0. The inner max keeps the upper limit from
  // falling below the lower one at size 0.
  return std::clamp(std::floor(value), 0.0f, static_cast<float>(std::max(size - 1, 0)));
}

} // namespace

DragOffer MakeDragOffer(const BMessage& message, BBitmap* image, drawing_mode mode, BPoint offset)
{
  DragOffer offer;
  const char* name = nullptr;
  if (OffersCopyTarget(message) && message.FindString("drag:clip_name", &name) == B_OK)
    offer.fileName = name;
  if (image != nullptr && image->IsValid() && image->Lock()) {
    CopyPixels(*image, mode, &offer);
    image->Unlock();
  }
  const BRect bounds = image != nullptr ? image->Bounds() : BRect();
  // In logical units, unlike offer.width; a width of 0 puts the spot at 0.
  offer.hotSpot = BPoint(Within(offset.x, offer.width > 0 ? bounds.IntegerWidth() + 1 : 0),
                         Within(offset.y, offer.height > 0 ? bounds.IntegerHeight() + 1 : 0));
  return offer;
}

DragSaved ReplyToCopyTarget(BMessenger target)
{
  // Captures the messenger by value, so the callback can outlive this call.
  return [target](const BString& directory, const BString& name) {
    entry_ref folder;
    if (get_ref_for_path(directory.String(), &folder) != B_OK)
      return;
    BMessage reply(B_COPY_TARGET);
    if (reply.AddRef("directory", &folder) != B_OK || reply.AddString("name", name) != B_OK)
      return;
    (void)target.SendMessage(&reply);
  };
}
