/*
 * Registers a 16×16 single-colour bitmap under each listed host image name, unless an image is
 * already registered under that name.
 */
#include "platform/sketch/host_images.h"

#include <cstddef>
#include <functional>
#include <string>

#include "platform/appkit/image.h"
#include "platform/appkit/image_named.h"

namespace sketch {

namespace {
constexpr const char* kHostImageNames[] = {
    "layerlist_text",          "layerlist_text_alt",         "layerlist_bitmap",
    "layerlist_bitmap_alt",    "layerlist_locked.tiff",      "layerlist_locked_alt.tiff",
    "layerlist_hide.tiff",     "layerlist_hide_alt.tiff",    "layerlist_hide_hover.tiff",
    "layerlist-discloser-colapsed.tiff",
};
}  // namespace

void registerHostImages() {
  for (const char* name : kHostImageNames) {
    // A name that already has an image, from an earlier call or from elsewhere, is left alone, so
    // repeated calls change nothing.
    if (appkit::imageNamed(name)) continue;
    // Red, green and blue are the lowest three bytes of the name's hash, each scaled to 0–1, with
    // full alpha; for example, a low byte of 255 gives red 1.0.
    const std::size_t hash = std::hash<std::string>{}(name);
    gfx::Bitmap bitmap(16, 16);
    bitmap.fill(gfx::Color{static_cast<double>(hash & 0xff) / 255.0, static_cast<double>((hash >> 8) & 0xff) / 255.0,
                           static_cast<double>((hash >> 16) & 0xff) / 255.0, 1});
    appkit::registerImageNamed(name, appkit::NSImage::imageWithBitmap(std::move(bitmap)));
  }
}

}  // namespace sketch
