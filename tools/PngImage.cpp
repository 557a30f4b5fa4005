/*
 * Loads a PNG through cairo and turns its pixels into words with straight alpha. LoadPng checks
 * status and format before it writes to the image, so a failed load leaves the caller's image as
 * it was.
 */
#include "PngImage.h"

#include <cairo.h>
#include <memory>

namespace {

// Releases the surface on every return path, including the error surface cairo returns in place of
// null.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// Cairo keeps colours multiplied by their alpha.
uint32 Unpremultiplied(uint32 pixel)
{
  const uint32 alpha = pixel >> 24;
  // No colour can be recovered here, and the division below would be by zero.
  if (alpha == 0)
    return 0;
  auto channel = [&](int shift) {
    const uint32 value = (pixel >> shift) & 0xff;
    // Half of alpha rounds to nearest: value 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
    // cap keeps a value above alpha from spilling into the next channel.
    return std::min<uint32>(255, (value * 255 + alpha / 2) / alpha) << shift;
  };
  return alpha << 24 | channel(16) | channel(8) | channel(0);
}

} // namespace

bool LoadPng(const char* path, PngImage* image, std::string* whyNot)
{
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
    cairo_image_surface_create_from_png(path));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    *whyNot = std::string(path) + ": " + cairo_status_to_string(cairo_surface_status(surface.get()));
    return false;
  }
  cairo_surface_flush(surface.get());
  const cairo_format_t format = cairo_image_surface_get_format(surface.get());
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    *whyNot = std::string(path) + ": not a colour image";
    return false;
  }
  image->width = cairo_image_surface_get_width(surface.get());
  image->height = cairo_image_surface_get_height(surface.get());
  // The stride is in bytes and may exceed four times the width, so rows are located by it.
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  image->pixels.clear();
  image->pixels.reserve(size_t(image->width) * size_t(image->height));
  for (int32 y = 0; y < image->height; ++y) {
    const uint32* row = reinterpret_cast<const uint32*>(data + size_t(stride) * y);
    // The top byte of RGB24 is unused, so alpha is forced to opaque.
    for (int32 x = 0; x < image->width; ++x)
      image->pixels.push_back(format == CAIRO_FORMAT_RGB24 ? row[x] | 0xff000000u
                                                           : Unpremultiplied(row[x]));
  }
  return true;
}
