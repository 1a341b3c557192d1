#pragma once
// Points, sizes and rectangles in the host's coordinate space (doubles).
//
// Contract: plain values, compared exactly. A rectangle's origin is its
// minimum corner; width and height are expected non-negative (a negative
// extent is taken as written — `standardized()` turns it into the usual
// form). The union of a null rectangle (0x0 at the origin, `isEmpty`) with
// another is the other one, as the host's CGRectUnion treats empty ones.
#include <algorithm>

namespace gfx {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
  bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double w, double h) : x(x), y(y), width(w), height(h) {}
  constexpr Rect(Point origin, Size size) : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

  bool operator==(const Rect&) const = default;

  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }
  void setOrigin(Point p) { x = p.x, y = p.y; }
  void setSize(Size s) { width = s.width, height = s.height; }

  double minX() const { return std::min(x, x + width); }
  double maxX() const { return std::max(x, x + width); }
  double midX() const { return x + width / 2; }
  double minY() const { return std::min(y, y + height); }
  double maxY() const { return std::max(y, y + height); }
  double midY() const { return y + height / 2; }
  Point center() const { return {midX(), midY()}; }

  bool isEmpty() const { return width == 0 || height == 0; }
  Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
  Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
  Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }

  // Half-open on the max edges, like CGRectContainsPoint.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  bool contains(const Rect& r) const {
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
  }
  bool intersects(const Rect& r) const {
    return !isEmpty() && !r.isEmpty() && r.minX() < maxX() && minX() < r.maxX() && r.minY() < maxY() &&
           minY() < r.maxY();
  }
  Rect unionWith(const Rect& r) const {
    if (isEmpty() && x == 0 && y == 0) return r.standardized();
    if (r.isEmpty() && r.x == 0 && r.y == 0) return standardized();
    double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
    double x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
  }
};

inline Rect unionRect(const Rect& a, const Rect& b) { return a.unionWith(b); }

}  // namespace gfx
