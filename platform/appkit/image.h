#pragma once
// Images: decoded pixels (PNG, JPEG; SVG at its own size) or a renderer
// that draws on demand, with a size in points.
//
// Contract: the factories answer null when the file cannot be read (or the
// bundle has no such resource); they never throw for a missing file. Bytes
// that do not decode give an image of size 0x0 that draws nothing. A
// bitmap's size in points is its pixel size divided by its scale; `setSize`
// changes the drawn size only. Images are drawn upright in flipped and
// unflipped views alike.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace ns {
class Bundle;
}

namespace appkit {

class NSImage : public rt::Object {
  RT_CLASS(NSImage)
 public:
  // Pixels for the image drawn at `points` with `scale` pixels per point.
  using Renderer = std::function<gfx::Bitmap(gfx::Size points, int scale)>;

  static std::shared_ptr<NSImage> imageWithContentsOfFile(const std::string& path);
  // Contents/Resources/<name>, or <name> with one of the usual image
  // extensions (png, jpg, jpeg, gif, pdf, svg, tiff) when `name` has none.
  static std::shared_ptr<NSImage> fromBundle(const ns::Bundle& bundle, const std::string& name);
  static std::shared_ptr<NSImage> imageWithBitmap(gfx::Bitmap bitmap);
  static std::shared_ptr<NSImage> imageWithSize(gfx::Size size, Renderer renderer);

  NSImage() = default;
  // Decodes the bytes (PNG, JPEG or SVG).
  NSImage(std::string path, rt::Value::Bytes bytes);

  const std::string& path() const { return path_; }
  const rt::Value::Bytes& data() const { return bytes_; }
  const gfx::Size& size() const { return size_; }
  void setSize(gfx::Size size) { size_ = size; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // The borders kept unstretched when the image is drawn larger
  // (recorded; the headless kit stretches the whole image).
  struct CapInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
  };
  CapInsets capInsets;
  bool isTemplate() const { return template_; }
  void setTemplate(bool on) { template_ = on; }
  bool isValid() const { return bitmap_.has_value() || renderer_ != nullptr; }

  const std::optional<gfx::Bitmap>& bitmap() const { return bitmap_; }
  void setBitmap(gfx::Bitmap bitmap);
  // The image's pixels at its size and `scale` (rendered when it has a renderer).
  gfx::Bitmap bitmapRepresentation(int scale = 1) const;
  // A new image with the same pixels, renderer and size.
  std::shared_ptr<NSImage> copy() const;

  void drawInRect(gfx::Context& context, const gfx::Rect& dest, gfx::CompositeOp op = gfx::CompositeOp::SourceOver,
                  double fraction = 1) const;
  // The part `source` (points of the image; empty: all) into `dest`.
  void drawInRect(gfx::Context& context, const gfx::Rect& dest, const gfx::Rect& source, gfx::CompositeOp op,
                  double fraction) const;

 private:
  std::string path_;
  rt::Value::Bytes bytes_;
  gfx::Size size_;
  std::string name_;
  bool template_ = false;
  bool vector_ = false;  // an SVG: its renderer draws at any size
  std::optional<gfx::Bitmap> bitmap_;
  Renderer renderer_;
};

}  // namespace appkit
