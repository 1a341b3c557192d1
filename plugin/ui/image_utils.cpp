/*
 * Produces new images from existing ones: tinted, mirrored, or read from a PNG, JPEG or SVG file.
 * Images with a stored bitmap are transformed at once. Images drawn on demand stay on demand, and
 * each drawing applies the change to a copy of the source at the density requested. Bundle images
 * tinted by name go through one process-wide cache keyed by name and colour. contentModePlacement
 * does the geometry for a content mode and drawInRect applies it, clipping when the placement asks
 * for it.
 */
#include "plugin/ui/image_utils.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "plugin/foundation/colour_utils.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(TDImage, appkit::NSImage)

namespace {

// Lists that redraw often ask for the same few tints again and again; the
// bound keeps a long session from growing it without end. Dropping it whole
// is enough: refilling costs one tint per image in use.
constexpr std::size_t kTintCacheLimit = 150;

std::unordered_map<std::string, std::shared_ptr<appkit::NSImage>>& tintCache() {
  // One map is built on first use and shared by imageNamedTint and the test counter.
  static std::unordered_map<std::string, std::shared_ptr<appkit::NSImage>> cache;
  return cache;
}

}  // namespace

std::shared_ptr<appkit::NSImage> imageTintedWithColor(const appkit::NSImage& image,
                                                      const std::shared_ptr<appkit::NSColor>& color) {
  if (!color) return image.copy();
  gfx::Color tint = color->CGColor();
  if (image.bitmap()) {
    auto result = image.copy();
    result->setBitmap(gfx::tinted(*image.bitmap(), tint));
    // The size in points is restored on the copy so the tinted image keeps the original's
    // dimensions.
    result->setSize(image.size());
    return result;
  }
  if (!image.isValid()) return image.copy();
  // An image drawn on demand stays so, tinted at whatever density it is drawn.
  auto source = image.copy();
  // The source is copied so that the drawing closure owns its own image and does not depend on the
  // caller's object.
  auto result = appkit::NSImage::imageWithSize(
      image.size(), [source, tint](gfx::Size, int scale) { return gfx::tinted(source->bitmapRepresentation(scale), tint); });
  result->setName(image.name());
  return result;
}

std::shared_ptr<appkit::NSImage> imageNamedTint(const std::string& name, const std::shared_ptr<appkit::NSColor>& color) {
  auto& cache = tintCache();
  // The cache is cleared before the lookup, so it never exceeds 150 entries. When it holds 150,
  // the next call empties it, even if that call would have hit, and then adds one entry.
  if (cache.size() >= kTintCacheLimit) cache.clear();
  // Without a colour the key is the bare name, so untinted copies are cached too.
  std::string key = name + (color ? hexWithAlpha(color->CGColor()) : std::string());
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto image = tdImageNamed(name);
  if (!image) return nullptr;
  auto tinted = imageTintedWithColor(*image, color);
  cache[key] = tinted;
  return tinted;
}

std::size_t tintCacheCountForTesting() { return tintCache().size(); }

std::shared_ptr<appkit::NSImage> tdImageNamed(const std::string& name) { return TPHostAccess::imageWithName(name); }

std::shared_ptr<appkit::NSImage> flippedHorizontally(const appkit::NSImage& image) {
  auto result = image.copy();
  if (image.bitmap()) {
    result->setBitmap(gfx::flippedHorizontally(*image.bitmap()));
    result->setSize(image.size());
    return result;
  }
  if (!image.isValid()) return result;
  auto source = image.copy();
  return appkit::NSImage::imageWithSize(
      image.size(), [source](gfx::Size, int scale) { return gfx::flippedHorizontally(source->bitmapRepresentation(scale)); });
}

gfx::Bitmap CGImage(const appkit::NSImage& image) {
  // A drawn-on-demand image has no stored bitmap and is rendered at density 1.
  return image.bitmapRepresentation(image.bitmap() ? image.bitmap()->scale() : 1);
}

ContentModePlacement contentModePlacement(gfx::Size imageSize, const gfx::Rect& rect, int contentMode) {
  const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  const double iw = imageSize.width, ih = imageSize.height;
  // Mode 5 resolves to centring at natural size (4) when the rectangle is no larger than the image
  // on both axes, and to aspect-fill (2) otherwise. When the size matches exactly, every mode
  // answers the rectangle unchanged and unclipped.
  if (contentMode == 5) contentMode = (w <= iw && h <= ih) ? 4 : 2;
  if (w == iw && h == ih) return {rect, false};
  // An image without area has no aspect ratio; stretching it draws nothing
  // instead of placing it at a rectangle of NaNs.
  if (iw <= 0 || ih <= 0) return {rect, false};

  auto centred = [&](double width, double height) -> gfx::Rect {
    return {x + std::floor(w / 2 - width / 2), y + std::floor(h / 2 - height / 2), width, height};
  };
  // u is the image width scaled to the rectangle's height. For a 100 × 50 image in a 60 × 60
  // rectangle, u = 120 and fittedHeight = 30. Mode 1 (fit) then gives 60 × 30 at y + 15, and mode
  // 2 (fill) gives 120 × 60 at x - 30.
  const double u = std::floor(iw / ih * h);
  const double fittedHeight = std::floor(ih / iw * w);
  switch (contentMode) {
    case 1:
      return {u <= w ? centred(u, h) : centred(w, fittedHeight), false};
    case 2:
      return {u > w ? centred(u, h) : centred(w, fittedHeight), false};
    case 4:
      return {centred(iw, ih), false};
    // Modes 6 to 13 keep the natural size and pin the image to an edge or corner, so the drawing
    // can spill and is clipped. 6 and 7 are centred across at the low and high y edges. 8 and 9
    // are vertically centred at the left and right. 10 to 13 are the corners.
    case 6:
      return {{x + std::floor(w / 2 - iw / 2), y, iw, ih}, true};
    case 7:
      return {{x + std::floor(w / 2 - iw / 2), y + std::floor(h - ih), iw, ih}, true};
    case 8:
      return {{x, y + std::floor(h / 2 - ih / 2), iw, ih}, true};
    case 9:
      return {{x + w - iw, y + std::floor(h / 2 - ih / 2), iw, ih}, true};
    case 10:
      return {{x, y, iw, ih}, true};
    case 11:
      return {{x + w - iw, y, iw, ih}, true};
    case 12:
      return {{x, y + std::floor(h - ih), iw, ih}, true};
    case 13:
      return {{x + w - iw, y + h - ih, iw, ih}, true};
    default:
      return {rect, false};
  }
}

void drawInRect(const appkit::NSImage& image, gfx::Context& context, const gfx::Rect& rect, int contentMode) {
  ContentModePlacement placement = contentModePlacement(image.size(), rect, contentMode);
  // Unclipped placements leave the context's clip untouched.
  if (!placement.clipped) {
    image.drawInRect(context, placement.drawn, gfx::CompositeOp::SourceOver, 1);
    return;
  }
  gfx::Context::State state(context);
  context.clipToRect(rect);
  image.drawInRect(context, placement.drawn, gfx::CompositeOp::SourceOver, 1);
}

float TDImage::scaleFromFileName(const std::string& fileName) {
  std::size_t at = fileName.find('@');
  if (at == std::string::npos || fileName.size() - at - 1 < 2) return 1;
  char digit = fileName[at + 1];
  int value = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
  return value <= 0 ? 1 : float(std::min(value, 9));
}

std::shared_ptr<TDImage> TDImage::initWithContentsOfFile(const std::string& path) {
  auto image = std::make_shared<TDImage>();
  image->scale_ = scaleFromFileName(path);
  // The one bitmap a PNG or JPEG holds is also the largest.
  if (auto bitmap = gfx::readImageFile(path)) {
    bitmap->setScale(int(image->scale_));
    image->setBitmap(std::move(*bitmap));
  }
  // An image is always answered, without a bitmap when the file cannot be read.
  return image;
}

std::shared_ptr<appkit::NSImage> TDImage::initWithSVGFilePath(const std::string& path, gfx::Size size,
                                                              std::shared_ptr<appkit::NSView> imageView) {
  std::optional<rt::Value::Bytes> bytes = ns::readFile(path);
  if (!bytes) return nullptr;
  gfx::Bytes svg = std::move(*bytes);
  // A readable file that is not SVG also answers null.
  if (gfx::sniffImageFormat(svg) != gfx::ImageFormat::SVG) return nullptr;
  // The window's density is read at each drawing: the view may move to a
  // window on another screen after the image is made.
  // Held weakly: the view usually shows this very image.
  std::function<int()> backingScale = [weak = std::weak_ptr<appkit::NSView>(imageView)] {
    auto view = weak.lock();
    auto window = view ? view->window() : nullptr;
    return window ? int(std::ceil(window->backingScaleFactor())) : 1;
  };
  return appkit::NSImage::imageWithSize(size, [svg = std::move(svg), backingScale](gfx::Size points, int scale) {
    // For example, a request at scale 1 in a window with a backing factor of 1.5 renders at
    // density 2.
    int density = std::max(scale, backingScale());
    auto rendered = gfx::renderSVG(svg, points, density);
    // A failed render gives an empty bitmap of the right size, not a null.
    return rendered ? *rendered : gfx::Bitmap::withPointSize(points, density);
  });
}

}  // namespace zelto
