/*
 * Implements path points, image data and bitmap layers on top of the layer attribute store and the
 * image codecs. Path points are coded as dictionaries of x/y points with optional curve handles.
 * MSImageData is built from a bitmap, scans its pixels for alpha, and produces PNG or JPEG bytes.
 * encodeImage and decodeImage carry images in documents as PNG bytes.
 */
#include "platform/sketch/shapes.h"

#include <algorithm>
#include <cmath>

#include "platform/sketch/host_faults.h"
#include "platform/sketch/layer_attributes.h"

namespace sketch {

RT_DEFINE_CLASS(MSOvalShape, MSLayer)
RT_DEFINE_CLASS(MSShapePathLayer, MSLayer, "points", "isClosed")
RT_DEFINE_CLASS(MSImageData, rt::Object, "image", "size", "hasAlpha", "representationUsingType:properties:")
RT_DEFINE_CLASS(MSBitmapLayer, MSLayer, "image", "setImage:")

namespace {
rt::Value encodePoint(gfx::Point p) { return rt::Value::dictOf({{"x", p.x}, {"y", p.y}}); }
// Returns nullopt for anything but a dictionary, so an absent handle stays absent after decoding.
std::optional<gfx::Point> decodePoint(const rt::Value& v) {
  if (!v.isDictionary()) return std::nullopt;
  return gfx::Point{attributes::number(v["x"]), attributes::number(v["y"])};
}
}  // namespace

std::vector<CurvePoint> MSShapePathLayer::points() const {
  std::vector<CurvePoint> result;
  const rt::Value list = attributes::get(*this, "points");
  if (list.isArray())
    for (const auto& p : list.array())
      result.push_back({decodePoint(p["point"]).value_or(gfx::Point{}), decodePoint(p["curveFrom"]),
                        decodePoint(p["curveTo"])});
  return result;
}

bool MSShapePathLayer::isClosed() const { return attributes::flag(attributes::get(*this, "isClosed")); }

void MSShapePathLayer::setPoints(const std::vector<CurvePoint>& points, bool closed) {
  rt::Value list = rt::Value::Array{};
  for (const auto& p : points) {
    rt::Value entry = rt::Value::dictOf({{"point", encodePoint(p.point)}});
    if (p.curveFrom) entry.set("curveFrom", encodePoint(*p.curveFrom));
    if (p.curveTo) entry.set("curveTo", encodePoint(*p.curveTo));
    list.mutableArray().push_back(std::move(entry));
  }
  // An empty list and an open path both store null, so a default path leaves no attributes behind.
  attributes::set(*this, "points", points.empty() ? rt::Value() : list);
  attributes::set(*this, "isClosed", closed ? rt::Value(true) : rt::Value());
}

std::shared_ptr<MSImageData> MSImageData::initWithImageConvertColorSpace(gfx::Bitmap bitmap, bool convert) {
  raiseIfAsked("initWithImage:convertColorSpace:");
  (void)convert;  // the stand-in keeps pixels as they are either way
  return withBitmap(std::move(bitmap));
}

std::shared_ptr<MSImageData> MSImageData::withBitmap(gfx::Bitmap bitmap) {
  auto data = std::make_shared<MSImageData>();
  // The scale is set to 1, so size() and the file data use the bitmap's pixel dimensions.
  bitmap.setScale(1);
  data->hasAlpha_ = false;
  // Stops at the first pixel whose top byte, the alpha, is below 0xFF. An empty bitmap reports no
  // alpha.
  for (int i = 0, n = bitmap.width() * bitmap.height(); i < n && !data->hasAlpha_; ++i)
    data->hasAlpha_ = (bitmap.data()[i] >> 24) != 0xFF;
  data->bitmap_ = std::move(bitmap);
  return data;
}

std::shared_ptr<MSImageData> MSImageData::withData(const gfx::Bytes& bytes) {
  auto bitmap = gfx::readImageData(bytes);
  return bitmap ? withBitmap(std::move(*bitmap)) : nullptr;
}

gfx::Bytes MSImageData::representationUsingType(FileType type, double compressionFactor) const {
  if (type == FileType::PNG) return gfx::encodePNG(bitmap_);
  // A non-finite factor falls back to 0.9, and any other is clamped to [0, 1]; for example, 0.856
  // becomes JPEG quality 86.
  double factor = std::isfinite(compressionFactor) ? std::clamp(compressionFactor, 0.0, 1.0) : 0.9;
  return gfx::encodeJPEG(bitmap_, static_cast<int>(std::lround(factor * 100)));
}

void MSBitmapLayer::setImage(std::shared_ptr<MSImageData> image) {
  // Goes through changeUndoably, labelled "Replace Image", instead of assigning image_ directly.
  changeUndoably(&MSBitmapLayer::image_, std::move(image), "Replace Image");
}

rt::Value encodeImage(const std::shared_ptr<MSImageData>& image) {
  if (!image) return {};
  return rt::Value(image->representationUsingType(MSImageData::FileType::PNG));
}

std::shared_ptr<MSImageData> decodeImage(const rt::Value& value) {
  // Non-data values and unreadable bytes both give null.
  return value.isData() ? MSImageData::withData(value.data()) : nullptr;
}

}  // namespace sketch
