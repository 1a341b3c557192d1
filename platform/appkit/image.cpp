/*
 * Builds images from file bytes, bundle resources, bitmaps or renderers, and draws them into a
 * graphics context. The constructor tries bitmap decoding first and falls back to SVG, which
 * becomes a renderer flagged as vector; bytes that are neither leave an empty, invalid image.
 * Drawing takes one of three paths. Vector images re-render at the destination's size, other
 * renderers render at a scale high enough for the destination, and plain bitmaps are drawn
 * directly with the source rectangle converted from points to pixels.
 */
#include "platform/appkit/image.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/foundation/bundle.h"
#include "platform/graphics/image_io.h"

namespace appkit {

RT_DEFINE_CLASS(NSImage, rt::Object, "size", "setSize:", "TIFFRepresentation", "name", "setName:", "isTemplate",
                "setTemplate:", "isValid", "drawInRect:fromRect:operation:fraction:", "copy")

NSImage::NSImage(std::string path, rt::Value::Bytes bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
  // The decoders take gfx::Bytes, so the stored bytes are copied into that form; the stored copy
  // stays for data().
  gfx::Bytes raw(bytes_.begin(), bytes_.end());
  if (auto bitmap = gfx::readImageData(raw)) {
    setBitmap(std::move(*bitmap));
  } else if (auto svgSize = gfx::svgIntrinsicSize(raw)) {
    size_ = *svgSize;
    vector_ = true;
    // Nothing when the pixels asked for are beyond what a picture may take.
    renderer_ = [raw](gfx::Size points, int scale) { return gfx::renderSVG(raw, points, scale).value_or(gfx::Bitmap()); };
  }
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  rt::Value::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read error partway through answers null, not an image of the partial bytes.
  if (in.bad()) return nullptr;
  return std::make_shared<NSImage>(path, std::move(bytes));
}

std::shared_ptr<NSImage> NSImage::fromBundle(const ns::Bundle& bundle, const std::string& name) {
  if (name.empty()) return nullptr;
  if (auto path = bundle.pathForResource(name)) return imageWithContentsOfFile(*path);
  // A name that has an extension and is not found as given gets no further search.
  if (name.find('.') != std::string::npos) return nullptr;
  // A picture drawn at twice the resolution stands for the name when there
  // is one: the same size in points, sharp on the 2x screens.
  if (auto path = bundle.pathForResource(name + "@2x", "png"))
    if (auto image = imageWithContentsOfFile(*path); image && image->bitmap()) {
      gfx::Bitmap bitmap = *image->bitmap();
      // Marking the bitmap as 2x halves its size in points, which setBitmap then takes as the
      // image size; for example, 64x64 pixels become 32x32 points.
      bitmap.setScale(2);
      image->setBitmap(std::move(bitmap));
      return image;
    }
  for (const char* ext : {"png", "jpg", "jpeg", "gif", "pdf", "svg", "tiff"})
    if (auto path = bundle.pathForResource(name, ext)) return imageWithContentsOfFile(*path);
  return nullptr;
}

std::shared_ptr<NSImage> NSImage::imageWithBitmap(gfx::Bitmap bitmap) {
  auto image = std::make_shared<NSImage>();
  image->setBitmap(std::move(bitmap));
  return image;
}

std::shared_ptr<NSImage> NSImage::imageWithSize(gfx::Size size, Renderer renderer) {
  auto image = std::make_shared<NSImage>();
  image->size_ = size;
  image->renderer_ = std::move(renderer);
  return image;
}

void NSImage::setBitmap(gfx::Bitmap bitmap) {
  size_ = bitmap.size();
  bitmap_ = std::move(bitmap);
}

gfx::Bitmap NSImage::bitmapRepresentation(int scale) const {
  // A scale below 1, including 0, is raised to 1.
  if (renderer_) return renderer_(size_, std::max(1, scale));
  gfx::Bitmap out = gfx::Bitmap::withPointSize(size_, std::max(1, scale));
  if (bitmap_ && !size_.isEmpty()) {
    gfx::Context context(out);
    context.drawImage(*bitmap_, {0, 0, size_.width, size_.height}, gfx::CompositeOp::Copy);
  }
  return out;
}

std::shared_ptr<NSImage> NSImage::copy() const {
  auto image = std::make_shared<NSImage>(*this);
  return image;
}

void NSImage::drawInRect(gfx::Context& context, const gfx::Rect& dest, gfx::CompositeOp op, double fraction) const {
  drawInRect(context, dest, {}, op, fraction);
}

void NSImage::drawInRect(gfx::Context& context, const gfx::Rect& dest, const gfx::Rect& source, gfx::CompositeOp op,
                         double fraction) const {
  if (dest.isEmpty() || size_.isEmpty()) return;
  if (vector_) {
    // Drawn at the destination's resolution, whatever size the document
    // declares: scaled evenly so the part drawn covers the destination on
    // both axes, then fitted to it.
    gfx::Rect part = source.isEmpty() ? gfx::Rect{0, 0, size_.width, size_.height} : source;
    // Example: a 10x10 document drawn into 40x20 gives a zoom of 4, so it renders at 40x40 and the
    // source part is scaled by 4 as well.
    double zoom = std::max(std::abs(dest.width) / part.width, std::abs(dest.height) / part.height);
    gfx::Bitmap pixels = renderer_({size_.width * zoom, size_.height * zoom}, context.bitmap().scale());
    context.drawImage(pixels, dest, {part.x * zoom, part.y * zoom, part.width * zoom, part.height * zoom}, op,
                      fraction);
    return;
  }
  if (renderer_) {
    double zoom = std::max(std::abs(dest.width) / size_.width, std::abs(dest.height) / size_.height);
    // Example: on a 2x context, a 10x10 image drawn into 25x10 gives a zoom of 2.5 and a scale of
    // ceil(5), which is 5.
    int scale = std::max(1, int(std::ceil(context.bitmap().scale() * zoom)));
    gfx::Bitmap pixels = renderer_(size_, scale);
    if (source.isEmpty())
      context.drawImage(pixels, dest, op, fraction);
    else
      context.drawImage(pixels, dest, source, op, fraction);
    return;
  }
  if (!bitmap_) return;
  // The bitmap covers the image's size whatever its own scale.
  gfx::Size native = bitmap_->size();
  if (source.isEmpty()) {
    context.drawImage(*bitmap_, dest, op, fraction);
  } else {
    // Pixels per point on each axis; for example, a 200-pixel-wide bitmap on a 100-point-wide
    // image maps a source x of 10 to 20.
    double sx = native.width / size_.width, sy = native.height / size_.height;
    context.drawImage(*bitmap_, dest, {source.x * sx, source.y * sy, source.width * sx, source.height * sy}, op,
                      fraction);
  }
}

}  // namespace appkit
