#pragma once
// Image operations shared by the panel, the live preview and the recorders:
// tinting (cached for bundle images), mirroring, drawing by a content mode,
// and TDImage, whose scale comes from an @Nx suffix of its file name.
//
// Contract: main thread only (the tint cache is not locked). Results are new
// images; the image passed in is never changed.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/color.h"
#include "platform/appkit/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class NSView;
}

namespace zelto {

// A copy in which every pixel that is not fully transparent takes the
// colour, keeping its alpha; with no colour, a plain copy.
std::shared_ptr<appkit::NSImage> imageTintedWithColor(const appkit::NSImage& image,
                                                      const std::shared_ptr<appkit::NSColor>& color);
// The plug-in bundle's image of that name tinted with the colour, cached per
// name and colour (the whole cache is dropped once it holds 150 entries);
// null when the bundle has no such image, and a miss is not cached.
std::shared_ptr<appkit::NSImage> imageNamedTint(const std::string& name, const std::shared_ptr<appkit::NSColor>& color);
// The plug-in bundle's image of that name (TPHostAccess::imageWithName).
std::shared_ptr<appkit::NSImage> tdImageNamed(const std::string& name);
// Tests: the number of tinted images cached now.
std::size_t tintCacheCountForTesting();

// A new image of the same size, mirrored left to right.
std::shared_ptr<appkit::NSImage> flippedHorizontally(const appkit::NSImage& image);
// A new bitmap of the image's pixels (at the image's own pixel density);
// owned by the caller.
gfx::Bitmap CGImage(const appkit::NSImage& image);

// Where a content mode (0-13; others stretch like 0) puts an image of
// `imageSize` in `rect`, with y up (the rectangle's low y is its bottom),
// and whether the drawing is clipped to `rect`.
struct ContentModePlacement {
  gfx::Rect drawn;
  bool clipped = false;
  bool operator==(const ContentModePlacement&) const = default;
};
ContentModePlacement contentModePlacement(gfx::Size imageSize, const gfx::Rect& rect, int contentMode);
// Draws the whole image by the placement above, source-over at full opacity.
void drawInRect(const appkit::NSImage& image, gfx::Context& context, const gfx::Rect& rect, int contentMode);

// An image whose pixel density comes from its file name.
class TDImage : public appkit::NSImage {
  RT_CLASS(TDImage)
 public:
  // The digit after the first "@" of the name (folders included) when at
  // least two characters follow it, from 1 to 9; 1 otherwise.
  static float scaleFromFileName(const std::string& fileName);
  // A bitmap image of (largest pixel width ÷ scale, largest pixel height ÷
  // scale) points; 0 × 0 when the file has no readable bitmap.
  static std::shared_ptr<TDImage> initWithContentsOfFile(const std::string& path);
  // An image of `size` points that renders the SVG file when drawn, at the
  // backing scale of the view's window at that moment (at least the scale
  // the drawing asks for). Null when the file cannot be read.
  static std::shared_ptr<appkit::NSImage> initWithSVGFilePath(const std::string& path, gfx::Size size,
                                                              std::shared_ptr<appkit::NSView> imageView);

  TDImage() = default;
  float scale() const { return scale_; }

 private:
  float scale_ = 1;
};

}  // namespace zelto
