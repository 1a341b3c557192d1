#pragma once
// Vector paths the way views draw them: rectangles, rounded rectangles and
// ovals made of lines and cubic curves, that can be appended, reversed,
// stroked, filled and used as a clip in a graphics context.
//
// Contract: a path keeps its elements, so a reversed path is the same
// outline run the other way round; appended to a path that is filled or
// clipped with the nonzero rule, it cuts a hole. Rectangles, rounded
// rectangles and ovals all run the same way round. A new path takes the
// default line width of the moment it is made (process-wide, 1 until set;
// main thread only, like the views). Filling, stroking and clipping use the
// context's colours and consume nothing of the path.
#include <vector>

#include "platform/graphics/geometry.h"

namespace gfx {
class Context;
}

namespace appkit {

class NSBezierPath {
 public:
  enum class ElementKind { Move, Line, Curve, Close };
  struct Element {
    ElementKind kind = ElementKind::Move;
    // Move and Line: points[0]; Curve: the two control points, then the end.
    gfx::Point points[3]{};
    bool operator==(const Element&) const = default;
  };

  NSBezierPath() = default;
  static NSBezierPath bezierPathWithRect(const gfx::Rect& rect);
  // Corner radii are clamped to half the rectangle's width and height.
  static NSBezierPath bezierPathWithRoundedRect(const gfx::Rect& rect, double xRadius, double yRadius);
  static NSBezierPath bezierPathWithOvalInRect(const gfx::Rect& rect);

  static double defaultLineWidth();
  static void setDefaultLineWidth(double width);
  // A straight line in the context's stroke colour at the default width.
  static void strokeLineFromPoint(gfx::Context& context, gfx::Point from, gfx::Point to);

  void moveToPoint(gfx::Point point);
  void lineToPoint(gfx::Point point);
  void curveToPoint(gfx::Point end, gfx::Point controlPoint1, gfx::Point controlPoint2);
  void closePath();
  void appendBezierPath(const NSBezierPath& path);
  // Every subpath run backwards from its last point; a closed subpath
  // stays closed and covers the same outline.
  NSBezierPath bezierPathByReversingPath() const;

  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width) { lineWidth_ = width; }
  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }

  void fill(gfx::Context& context) const;
  void stroke(gfx::Context& context) const;
  // Narrows the context's clip to what the path covers (nonzero rule).
  void addClip(gfx::Context& context) const;

 private:
  void replay(gfx::Context& context) const;
  std::vector<Element> elements_;
  double lineWidth_ = defaultLineWidth();
};

}  // namespace appkit
