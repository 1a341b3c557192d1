#pragma once
// A drawing path kept as its elements, so a shape can be both drawn and
// read back: move, line, tangent arc (as drawn by a pen that turns the
// corner at `through` towards `to` on a circle of `radius`) and close.
#include <vector>

#include "platform/graphics/geometry.h"

namespace gfx {

class Context;

struct PathElement {
  enum class Kind { Move, Line, ArcTo, Close };
  Kind kind;
  Point point;    // Move, Line: the point; ArcTo: the corner passed through
  Point to{};     // ArcTo: the direction the arc turns towards
  double radius = 0;
  bool operator==(const PathElement&) const = default;
};

class Path {
 public:
  void moveTo(Point p) { elements_.push_back({PathElement::Kind::Move, p}); }
  void lineTo(Point p) { elements_.push_back({PathElement::Kind::Line, p}); }
  void addArcToPoint(Point through, Point to, double radius) {
    elements_.push_back({PathElement::Kind::ArcTo, through, to, radius});
  }
  void closeSubpath() { elements_.push_back({PathElement::Kind::Close, {}}); }
  const std::vector<PathElement>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  // Replays the path into the context's current path (no fill, no stroke).
  void addTo(Context& context) const;

 private:
  std::vector<PathElement> elements_;
};

}  // namespace gfx
