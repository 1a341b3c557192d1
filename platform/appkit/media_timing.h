#pragma once
// Timing curves and stored animations of the layer kit.
//
// A timing curve is a cubic bezier from (0, 0) to (1, 1) through two
// control points; `valueAt` maps the elapsed fraction of an animation to
// the fraction of the change shown. A basic animation carries the duration
// and curve that a view's animator uses for the property stored under its
// key (see view_animator.h).
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/object.h"

namespace appkit {

inline constexpr const char* kCAMediaTimingFunctionLinear = "linear";
inline constexpr const char* kCAMediaTimingFunctionEaseIn = "easeIn";
inline constexpr const char* kCAMediaTimingFunctionEaseOut = "easeOut";
inline constexpr const char* kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kCAMediaTimingFunctionDefault = "default";

class CAMediaTimingFunction : public rt::Object {
  RT_CLASS(CAMediaTimingFunction)
 public:
  CAMediaTimingFunction(double x1, double y1, double x2, double y2) : points_{x1, y1, x2, y2} {}
  // One of the five names above; an unknown name gives the linear curve.
  static std::shared_ptr<CAMediaTimingFunction> functionWithName(std::string_view name);
  static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(double x1, double y1, double x2, double y2);

  // x1, y1, x2, y2.
  const std::array<double, 4>& controlPoints() const { return points_; }
  // The curve's y where its x is `t` (clamped to 0…1).
  double valueAt(double t) const;

 private:
  std::array<double, 4> points_;
};

class CABasicAnimation : public rt::Object {
  RT_CLASS(CABasicAnimation)
 public:
  static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath);

  std::string keyPath;
  double duration = 0.25;
  std::shared_ptr<CAMediaTimingFunction> timingFunction;  // null: linear
};

}  // namespace appkit
