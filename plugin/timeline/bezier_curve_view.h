#pragma once
// The easing-curve editor: a unit square showing a cubic Bézier curve from
// its bottom-left to its top-right corner, with two draggable handles for
// the control points.
//
// Points are fractions of the view's width and height (y grows upwards).
// A drag reports every move to the delegate with x clamped to 0…1 and y
// free (a curve may overshoot); the stored points do not change during a
// drag: when it ends the handles go back onto them, and the owner stores
// the new points with `setCubicBezierPoint1` once it accepted them.
#include <memory>
#include <optional>

#include "platform/appkit/view.h"
#include "platform/graphics/geometry.h"

namespace zelto {

class TPBezierCurveView;

class TPBezierCurveViewDelegate {
 public:
  virtual ~TPBezierCurveViewDelegate() = default;
  // Every move of a handle. (Owners keep the editor in a member named
  // `bezierCurveView`, hence the longer name.)
  virtual void bezierCurveViewDidUpdatePoint1(TPBezierCurveView& view, gfx::Point point1, gfx::Point point2) = 0;
  virtual void bezierCurveViewDidEndDragging(TPBezierCurveView& view) = 0;
};

// One control-point handle; its frame is centred on the point.
class TPBezierCurveHandle : public appkit::NSView {
  RT_CLASS(TPBezierCurveHandle)
 public:
  static constexpr double kSize = 10;
  using NSView::NSView;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

class TPBezierCurveView : public appkit::NSView {
  RT_CLASS(TPBezierCurveView)
 public:
  // Shown while disabled.
  static constexpr gfx::Point kDisabledPoint1{0.42, 0};
  static constexpr gfx::Point kDisabledPoint2{0.58, 1};
  static constexpr double kDisabledAlpha = 0.5;

  explicit TPBezierCurveView(gfx::Rect frame = {});

  std::weak_ptr<TPBezierCurveViewDelegate> delegate;

  void setCubicBezierPoint1(gfx::Point point1, gfx::Point point2);
  gfx::Point p1() const { return p1_; }
  gfx::Point p2() const { return p2_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  const std::shared_ptr<TPBezierCurveHandle>& handle1() const { return handle1_; }
  const std::shared_ptr<TPBezierCurveHandle>& handle2() const { return handle2_; }
  // 1 or 2 while that handle is dragged, else 0.
  int draggedHandle() const { return dragged_; }
  // A point as a fraction of the size, in the view's bounds, and back.
  gfx::Point pointForFraction(gfx::Point fraction) const;
  gfx::Point fractionForPoint(gfx::Point point) const;

  std::shared_ptr<appkit::NSView> hitTest(gfx::Point pointInSuperview) override;
  void mouseDown(appkit::NSEvent& event) override;
  void mouseDragged(appkit::NSEvent& event) override;
  void mouseUp(appkit::NSEvent& event) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
  void viewDidMoveToSuperview() override;

 protected:
  void frameDidChange(gfx::Size oldSize) override;

 private:
  void placeHandles(gfx::Point point1, gfx::Point point2);
  gfx::Point handlePoint(const TPBezierCurveHandle& handle) const;

  gfx::Point p1_ = kDisabledPoint1;
  gfx::Point p2_ = kDisabledPoint2;
  bool enabled_ = true;
  int dragged_ = 0;
  bool moved_ = false;
  std::shared_ptr<TPBezierCurveHandle> handle1_;
  std::shared_ptr<TPBezierCurveHandle> handle2_;
};

}  // namespace zelto
