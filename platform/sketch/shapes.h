#pragma once
// Shapes and bitmaps beyond the rectangle: ovals, paths, bitmap layers and
// the image data that bitmap layers and image fills hold.
//
// Contract:
// - A shape draws in its frame with its own style when it stands alone, or
//   with its shape group's style when it is one of an MSShapeGroup's paths.
// - A path's points are in the unit square of its frame ((0, 0) top left,
//   (1, 1) bottom right), each with optional curve handles, as the host
//   keeps them; they travel in the attributes ("points", "isClosed").
// - A rectangle's corners (layer_style.h) are one radius or four.
// - MSImageData is immutable: a bitmap and whether its pixels carry alpha
//   (`hasAlpha`: some pixel is not fully opaque). Its PNG and JPEG data are
//   made from those pixels, at their own size.
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_io.h"
#include "platform/sketch/layer.h"

namespace sketch {

class MSOvalShape : public MSLayer {
  RT_CLASS(MSOvalShape)
};

struct CurvePoint {
  CurvePoint(gfx::Point point = {}, std::optional<gfx::Point> curveFrom = {}, std::optional<gfx::Point> curveTo = {})
      : point(point), curveFrom(curveFrom), curveTo(curveTo) {}
  gfx::Point point;
  std::optional<gfx::Point> curveFrom;  // the handle leaving the point
  std::optional<gfx::Point> curveTo;    // the handle arriving at it
  bool operator==(const CurvePoint&) const = default;
};

class MSShapePathLayer : public MSLayer {
  RT_CLASS(MSShapePathLayer)
 public:
  std::vector<CurvePoint> points() const;
  bool isClosed() const;
  void setPoints(const std::vector<CurvePoint>& points, bool closed);
};

class MSImageData : public rt::Object {
  RT_CLASS(MSImageData)
 public:
  static std::shared_ptr<MSImageData> withBitmap(gfx::Bitmap bitmap);
  // PNG or JPEG bytes; null when they cannot be read.
  static std::shared_ptr<MSImageData> withData(const gfx::Bytes& bytes);
  // The host's initializers for a picture; the colour-space one raises
  // when a test asks "initWithImage:convertColorSpace:" to (host_faults.h).
  static std::shared_ptr<MSImageData> initWithImage(gfx::Bitmap bitmap) { return withBitmap(std::move(bitmap)); }
  static std::shared_ptr<MSImageData> initWithImageConvertColorSpace(gfx::Bitmap bitmap, bool convert);

  const gfx::Bitmap& image() const { return bitmap_; }
  gfx::Size size() const { return {double(bitmap_.width()), double(bitmap_.height())}; }
  bool hasAlpha() const { return hasAlpha_; }
  // The bitmap representation's file data: PNG keeps alpha; JPEG at a
  // compression factor from 0 to 1.
  enum class FileType { PNG, JPEG };
  gfx::Bytes representationUsingType(FileType type, double compressionFactor = 0.9) const;

 private:
  gfx::Bitmap bitmap_;
  bool hasAlpha_ = false;
};

class MSBitmapLayer : public MSLayer {
  RT_CLASS(MSBitmapLayer)
 public:
  const std::shared_ptr<MSImageData>& image() const { return image_; }
  void setImage(std::shared_ptr<MSImageData> image);

 private:
  std::shared_ptr<MSImageData> image_;
};

// Image data in documents and copies: PNG bytes (null for no image).
rt::Value encodeImage(const std::shared_ptr<MSImageData>& image);
std::shared_ptr<MSImageData> decodeImage(const rt::Value& value);

}  // namespace sketch
