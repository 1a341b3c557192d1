#pragma once
// Image files: PNG and JPEG read and written, GIF read (its first frame),
// SVG rendered at a size.
//
// Contract: readers answer nothing for missing, unreadable, truncated or
// unsupported data (never throw, never a partial image), and for a picture
// of more than 64 Mi pixels. Read bitmaps have scale 1. Writers take the premultiplied pixels; PNG keeps alpha exactly
// (a PNG round trip gives equal pixels), JPEG drops it onto white. Files
// are written atomically: a reader sees the old file or the whole new one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"

namespace gfx {

using Bytes = std::vector<std::uint8_t>;

enum class ImageFormat { Unknown, PNG, JPEG, GIF, SVG };
ImageFormat sniffImageFormat(const Bytes& bytes);

// PNG, JPEG or GIF by content. An SVG needs a size: use renderSVG.
std::optional<Bitmap> readImageData(const Bytes& bytes);
std::optional<Bitmap> readImageFile(const std::string& path);

// The document scaled to fill `size` points (at `scale` pixels per point);
// nothing when the data is no SVG or the pixels exceed the readers' budget.
std::optional<Bitmap> renderSVG(const Bytes& bytes, Size size, int scale = 1);
// The document's own size in points (its width/height, else its view box),
// however large: drawing it costs the pixels drawn, not this size.
std::optional<Size> svgIntrinsicSize(const Bytes& bytes);

Bytes encodePNG(const Bitmap& bitmap);
bool writePNG(const Bitmap& bitmap, const std::string& path);
// quality 0-100 (clamped). Pixels not opaque are laid over white; a
// caller that knows every pixel is opaque (`opaque`) spares the look for
// them, and must be right.
Bytes encodeJPEG(const Bitmap& bitmap, int quality = 90, bool opaque = false);

}  // namespace gfx
