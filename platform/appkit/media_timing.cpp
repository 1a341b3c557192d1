/*
 * Builds timing curves from named presets or explicit control points. A curve is evaluated by
 * solving the bezier's x for the elapsed fraction and returning y at the same parameter. Basic
 * animations carry only a key path, with duration and curve left at their defaults until set.
 */
#include "platform/appkit/media_timing.h"

#include <algorithm>
#include <cmath>

namespace appkit {

RT_DEFINE_CLASS(CAMediaTimingFunction, rt::Object, "getControlPointAtIndex:values:")
RT_DEFINE_CLASS(CABasicAnimation, rt::Object, "duration", "setDuration:", "timingFunction", "setTimingFunction:")

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(std::string_view name) {
  if (name == kCAMediaTimingFunctionEaseIn) return functionWithControlPoints(0.42, 0, 1, 1);
  if (name == kCAMediaTimingFunctionEaseOut) return functionWithControlPoints(0, 0, 0.58, 1);
  if (name == kCAMediaTimingFunctionEaseInEaseOut) return functionWithControlPoints(0.42, 0, 0.58, 1);
  if (name == kCAMediaTimingFunctionDefault) return functionWithControlPoints(0.25, 0.1, 0.25, 1);
  // Control points on the diagonal make y equal x, which is the linear curve used for any
  // unmatched name.
  return functionWithControlPoints(0, 0, 1, 1);
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(double x1, double y1,
                                                                                       double x2, double y2) {
  return std::make_shared<CAMediaTimingFunction>(x1, y1, x2, y2);
}

namespace {
// One coordinate of the bezier with end points 0 and 1.
double bezier(double s, double p1, double p2) {
  double u = 1 - s;
  // The cubic Bernstein form with end points 0 and 1, so only the two control values vary.
  return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
}  // namespace

double CAMediaTimingFunction::valueAt(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  auto [x1, y1, x2, y2] = points_;
  // x(s) rises monotonically for control x within 0…1: bisection finds s.
  double lo = 0, hi = 1, s = t;
  // Bisection on s: 60 halvings narrow the interval far below the 1e-9 tolerance, which usually
  // stops it earlier. On the linear curve with t = 0.5, the first midpoint gives x = 0.5 and stops
  // there.
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    double x = bezier(s, x1, x2);
    if (std::abs(x - t) < 1e-9) break;
    (x < t ? lo : hi) = s;
  }
  // y is read at the same parameter s that produced x ≈ t.
  return bezier(s, y1, y2);
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(std::string keyPath) {
  auto a = std::make_shared<CABasicAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

}  // namespace appkit
