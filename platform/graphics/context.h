#pragma once
// A drawing context on a Bitmap, drawn with Cairo.
//
// Coordinates are points; the context starts with the bitmap's scale applied
// and the origin at the top-left, y down (a flipped view's system). `flip`
// turns y up for views that are not flipped. Images and text are always
// drawn upright whichever way y runs.
//
// Contract: the bitmap must outlive the context and keep its size while the
// context lives; drawing lands in the bitmap at once. save/restore pair up
// (State does it by scope) and cover the transform, clip, colours, line
// width, alpha and compositing mode. Empty or negative rectangles draw
// nothing; a corner radius is clamped to half the shorter side.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/text.h"

namespace gfx {

// Porter-Duff modes and the separable blend modes views composite with.
enum class CompositeOp {
  Clear,
  Copy,
  SourceOver,
  SourceIn,
  SourceOut,
  SourceAtop,
  DestinationOver,
  DestinationIn,
  DestinationOut,
  DestinationAtop,
  Xor,
  PlusLighter,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
};

class Context {
 public:
  explicit Context(Bitmap& bitmap);
  // Draws into an SVG document (Cairo's SVG surface) `size` user units
  // large, one unit a point; the file is complete when the context ends.
  // `bitmap()` is then an empty one, and `isValid` false when the file
  // cannot be written.
  Context(const std::string& svgPath, Size size);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Bitmap& bitmap() { return *bitmap_; }
  bool isValid() const;

  void save();
  void restore();
  // Saves on construction and restores on destruction.
  class State {
   public:
    explicit State(Context& context) : context_(context) { context_.save(); }
    ~State() { context_.restore(); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

   private:
    Context& context_;
  };

  void translate(double dx, double dy);
  void scale(double sx, double sy);
  void rotate(double radians);  // from +x towards +y of the current space
  // y up over a space `height` points high: (x, y) → (x, height − y).
  void flip(double height);
  bool isFlipped() const;  // y runs down on the device
  Point convertToDevice(Point p) const;  // pixels

  void clipToRect(const Rect& rect);
  void clipToRoundedRect(const Rect& rect, double radius);
  // Clips to the current path (nonzero winding) and consumes it.
  void clipToPath();

  void setFillColor(const Color& color);
  void setStrokeColor(const Color& color);
  void setLineWidth(double width);
  void setLineDash(const std::vector<double>& dashes, double phase = 0);  // empty: solid
  void setAlpha(double alpha);  // multiplies everything drawn after it
  void setCompositeOp(CompositeOp op);
  const Color& fillColor() const;
  const Color& strokeColor() const;
  double alpha() const;

  // Drawing between these lands in a layer of its own that is composited
  // on end with `alpha` (times the context's alpha), so overlapping shapes
  // in a half-transparent view do not show through each other. Inside the
  // layer alpha starts at 1 and the mode at source-over; end restores the
  // state from before begin. Layers nest with save/restore, not across them.
  void beginTransparencyLayer(double alpha = 1);
  void endTransparencyLayer();
  // Ends the layer with its content blurred first: a Gaussian whose reach
  // (three deviations) is `radius` points, so nothing spreads further. The
  // blurred pixels are composited as an image, on vector targets too.
  void endTransparencyLayer(double blurRadius);

  // Makes the rectangle fully transparent, whatever the mode.
  void clearRect(const Rect& rect);
  void fillRect(const Rect& rect);
  void fillRoundedRect(const Rect& rect, double radius);
  void fillEllipse(const Rect& rect);
  // Strokes are centred on the rectangle's edge, as the host draws them.
  void strokeRect(const Rect& rect);
  void strokeRoundedRect(const Rect& rect, double radius);
  void strokeEllipse(const Rect& rect);
  void strokeLine(Point from, Point to);
  // Convenience forms that set the stroke colour and width first.
  void strokeRect(const Rect& rect, double lineWidth, const Color& color);
  void strokeRoundedRect(const Rect& rect, double radius, double lineWidth, const Color& color);

  // A path for shapes beyond the above (arrows, chevrons); fill or stroke
  // consumes it.
  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point c1, Point c2, Point end);
  void closePath();
  void fillPath();
  void strokePath();

  // Colours at `locations` (0..1; spread evenly when the counts differ)
  // along `angle` degrees, counter-clockwise from +x in the current space,
  // spanning the rectangle's corners; fills the rectangle.
  void drawLinearGradient(const Rect& rect, const std::vector<Color>& colors, const std::vector<double>& locations,
                          double angle);

  // Paints the whole clip with a gradient: linear from `start` to `end`,
  // or radial around `start` reaching `end`. Colours at `locations` as above.
  void paintLinearGradient(Point start, Point end, const std::vector<Color>& colors,
                           const std::vector<double>& locations);
  void paintRadialGradient(Point center, Point end, const std::vector<Color>& colors,
                           const std::vector<double>& locations);

  // The whole image scaled into `dest`. The mode acts within `dest` only.
  void drawImage(const Bitmap& image, const Rect& dest, CompositeOp op = CompositeOp::SourceOver, double alpha = 1);
  // The part `source` (in the image's points) scaled into `dest`.
  void drawImage(const Bitmap& image, const Rect& dest, const Rect& source, CompositeOp op = CompositeOp::SourceOver,
                 double alpha = 1);

  // Lines from layoutLines(text, attrs, rect.width) from the rectangle's top
  // (the visual top when y is up), aligned by the attributes, their glyphs
  // at the DejaVu face's advances and kerning (a line wider than the
  // rectangle narrowed to fit); clipped to the rectangle.
  void drawText(std::string_view text, const TextAttributes& attrs, const Rect& rect);
  // One line in an installed font with its baseline starting at `origin`
  // in the fill colour, `kern` added after every character.
  void drawGlyphs(const Font& font, std::string_view line, Point origin, double kern = 0);

 private:
  struct Impl;
  Bitmap* bitmap_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
