/*
 * Replays the stored elements onto a Context, keeping the current point as it goes; each ArcTo
 * becomes a straight line to the first tangent point, then one cubic curve that rounds the corner
 * with the given radius.
 */
#include "platform/graphics/path.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/context.h"

namespace gfx {

namespace {
Point unit(Point from, Point to) {
  double dx = to.x - from.x, dy = to.y - from.y, n = std::hypot(dx, dy);
  return n > 0 ? Point{dx / n, dy / n} : Point{0, 0};
}
}  // namespace

void Path::addTo(Context& context) const {
  // Starts at the origin, so an ArcTo before any Move measures its corner from (0,0); Close leaves
  // it unchanged.
  Point current{};
  for (const auto& e : elements_) {
    switch (e.kind) {
      case PathElement::Kind::Move:
        context.moveTo(e.point);
        current = e.point;
        break;
      case PathElement::Kind::Line:
        context.lineTo(e.point);
        current = e.point;
        break;
      case PathElement::Kind::ArcTo: {
        Point v1 = unit(e.point, current), v2 = unit(e.point, e.to);
        double cosTheta = v1.x * v2.x + v1.y * v2.y;
        // Clamped because rounding can push the dot product just past ±1, where acos gives NaN.
        double theta = std::acos(std::fmax(-1.0, std::fmin(1.0, cosTheta)));
        if (e.radius <= 0 || theta <= 0 || theta >= std::numbers::pi) {
          context.lineTo(e.point);  // no room for a turn: a sharp corner
          current = e.point;
          break;
        }
        // Corner-to-tangent distance: radius 10 at a right angle gives 10 / tan(π/4) = 10.
        double d = e.radius / std::tan(theta / 2);
        Point t1{e.point.x + v1.x * d, e.point.y + v1.y * d};
        Point t2{e.point.x + v2.x * d, e.point.y + v2.y * d};
        // Handle length for the curve; a right angle gives about 0.552 × radius.
        double k = 4.0 / 3.0 * std::tan((std::numbers::pi - theta) / 4) * e.radius;
        context.lineTo(t1);
        context.curveTo({t1.x - v1.x * k, t1.y - v1.y * k}, {t2.x - v2.x * k, t2.y - v2.y * k}, t2);
        current = t2;
        break;
      }
      case PathElement::Kind::Close:
        context.closePath();
        break;
    }
  }
}

}  // namespace gfx
