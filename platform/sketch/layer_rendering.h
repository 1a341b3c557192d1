#pragma once
// The host's drawing of layers: a rectangle of a page rendered at a scale
// into a bitmap or an image file, and the bounds that drawing covers.
//
// Contract:
// - Every visible layer of the page whose painted bounds meet the
//   rectangle is drawn, bottom-most first, through gfx::Context: shapes
//   (rectangles with one or four corner radii, ovals, paths; a shape
//   group draws its paths with its own style) with their enabled fills
//   (colour, gradient, image by pattern), borders (inside, centred,
//   outside, dashed), shadows and inner shadows; text (text_layer.h);
//   bitmaps; groups; artboards on their background (white without one),
//   clipped to their frame; symbol instances as their rendered master
//   (symbol.h: overrides applied), clipped to the instance's frame. A
//   layer's opacity, rotation (counter-clockwise, about its centre), flips
//   and blur apply to everything it draws. A clipping mask clips the
//   layers above it in its group, up to the next mask.
// - Shadows follow what a layer draws (a shape's spread grows it); their
//   blur, like a layer's, reaches exactly its radius.
// - `paintedBounds` is where that drawing can leave ink, in page
//   coordinates: the absolute rectangle grown by shadows (offset, blur,
//   spread), outside borders, half of centred borders and blur, united
//   with the bounds of descendants, then turned with the rotation.
// - Files: PNG (with alpha), JPEG (on white, quality 0.9) or SVG (Cairo's
//   SVG surface) by the path's extension, anything else PNG;
//   round(width × scale) × round(height × scale) pixels (or units).
//   Saving answers false when the size is empty or the file cannot be
//   written.
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace gfx {
class Context;
}

namespace sketch {

class MSDocument;
class MSLayer;
class MSPage;

// A request to render a rectangle of a page (runtime name
// "MSExportRequest").
class MSExportRequest : public rt::Object {
  RT_CLASS(MSExportRequest)
 public:
  gfx::Rect rect;
  double scale = 1;
  bool shouldTrim = false;
  bool saveForWeb = false;
};

// The rectangle of the page drawn into a new bitmap of the request's size.
gfx::Bitmap renderPageRect(const MSPage& page, const gfx::Rect& rect, double scale);
// Draws the page's layers that meet `rect` into a context already in page
// coordinates.
void drawPage(gfx::Context& context, const MSPage& page, const gfx::Rect& rect);
// Draws one layer (and what it holds) in its parent's coordinates.
void drawLayer(gfx::Context& context, const MSLayer& layer);

// The document's `saveArtboardOrSlice:toFile:` on its current page.
bool saveArtboardOrSlice(const MSDocument& document, const MSExportRequest& request, const std::string& path);
// The same on the current document (nothing drawn without one).
bool saveArtboardOrSlice(const gfx::Rect& rect, double scale, const std::string& path);
// The page rectangle in `path`'s format.
bool savePageRect(const MSPage* page, const gfx::Rect& rect, double scale, const std::string& path);

gfx::Rect paintedBounds(const MSLayer& layer);
// The host's MSSliceTrimming on MSImmutableLayerAncestry: the painted bounds.
gfx::Rect trimmedRectForLayerAncestry(const MSLayer& layer);

}  // namespace sketch
