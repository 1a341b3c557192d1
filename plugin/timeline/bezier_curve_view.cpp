#include "plugin/timeline/bezier_curve_view.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/event.h"
#include "platform/graphics/context.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPBezierCurveHandle, appkit::NSView)
RT_DEFINE_CLASS(TPBezierCurveView, appkit::NSView, "setCubicBezierPoint1:point2:", "p1", "p2", "setEnabled:",
                "delegate", "setDelegate:")

namespace {

// A handle can be grabbed this far outside its drawn circle.
constexpr double kGrabSlop = 4;

const gfx::Color kCurveColor = gfx::Color::fromRGB255(47, 128, 237);
const gfx::Color kGuideColor = gfx::Color::fromRGB255(160, 160, 160);

}  // namespace

void TPBezierCurveHandle::drawRect(gfx::Context& context, const gfx::Rect&) {
  gfx::Rect b = bounds();
  gfx::Rect circle{b.x + 1, b.y + 1, b.width - 2, b.height - 2};
  context.setFillColor(gfx::Color::white());
  context.fillEllipse(circle);
  context.setLineWidth(2);
  context.setStrokeColor(kCurveColor);
  context.strokeEllipse(circle);
}

TPBezierCurveView::TPBezierCurveView(gfx::Rect frame) : NSView(frame) {
  handle1_ = std::make_shared<TPBezierCurveHandle>(gfx::Rect{0, 0, TPBezierCurveHandle::kSize, TPBezierCurveHandle::kSize});
  handle2_ = std::make_shared<TPBezierCurveHandle>(gfx::Rect{0, 0, TPBezierCurveHandle::kSize, TPBezierCurveHandle::kSize});
  placeHandles(p1_, p2_);
}

gfx::Point TPBezierCurveView::pointForFraction(gfx::Point fraction) const {
  gfx::Rect b = bounds();
  return {b.x + fraction.x * b.width, b.y + fraction.y * b.height};
}

gfx::Point TPBezierCurveView::fractionForPoint(gfx::Point point) const {
  gfx::Rect b = bounds();
  return {b.width > 0 ? (point.x - b.x) / b.width : 0, b.height > 0 ? (point.y - b.y) / b.height : 0};
}

gfx::Point TPBezierCurveView::handlePoint(const TPBezierCurveHandle& handle) const {
  gfx::Rect f = handle.frame();
  return fractionForPoint({f.x + f.width / 2, f.y + f.height / 2});
}

void TPBezierCurveView::placeHandles(gfx::Point point1, gfx::Point point2) {
  // Not while the view is being made: a subview needs its parent owned.
  bool adopt = !weak_from_this().expired();
  for (const auto& [handle, point] : {std::pair{handle1_, point1}, std::pair{handle2_, point2}}) {
    if (adopt && handle->superview().get() != this) addSubview(handle);
    gfx::Point at = pointForFraction(point);
    double half = TPBezierCurveHandle::kSize / 2;
    handle->setFrameOrigin({at.x - half, at.y - half});
  }
  setNeedsDisplay();
}

void TPBezierCurveView::setCubicBezierPoint1(gfx::Point point1, gfx::Point point2) {
  tpProtect("-[TPBezierCurveView setCubicBezierPoint1:point2:]", [&] {
    p1_ = point1;
    p2_ = point2;
    placeHandles(p1_, p2_);
  });
}

void TPBezierCurveView::setEnabled(bool enabled) {
  tpProtect("-[TPBezierCurveView setEnabled:]", [&] {
    enabled_ = enabled;
    if (enabled) {
      setAlphaValue(1);
      return;
    }
    dragged_ = 0;
    setAlphaValue(kDisabledAlpha);
    setCubicBezierPoint1(kDisabledPoint1, kDisabledPoint2);
  });
}

void TPBezierCurveView::viewDidMoveToSuperview() {
  NSView::viewDidMoveToSuperview();
  if (!dragged_) placeHandles(p1_, p2_);
}

void TPBezierCurveView::frameDidChange(gfx::Size oldSize) {
  NSView::frameDidChange(oldSize);
  if (!dragged_) placeHandles(p1_, p2_);
}

std::shared_ptr<appkit::NSView> TPBezierCurveView::hitTest(gfx::Point pointInSuperview) {
  if (isHidden()) return nullptr;
  auto parent = superview();
  gfx::Point local = parent ? convertPoint(pointInSuperview, parent.get()) : pointInSuperview;
  // Handles may stand outside the square (y overshoots); the view takes
  // their presses itself.
  for (const auto& handle : {handle1_, handle2_})
    if (handle->frame().insetBy(-kGrabSlop, -kGrabSlop).contains(local)) return std::static_pointer_cast<NSView>(shared_from_this());
  return bounds().contains(local) ? std::static_pointer_cast<NSView>(shared_from_this()) : nullptr;
}

void TPBezierCurveView::mouseDown(appkit::NSEvent& event) {
  tpProtect("-[TPBezierCurveView mouseDown:]", [&] {
    dragged_ = 0;
    moved_ = false;
    if (!enabled_) return;
    gfx::Point local = convertPoint(event.locationInWindow(), nullptr);
    double best = 0;
    int index = 1;
    for (const auto& handle : {handle1_, handle2_}) {
      gfx::Rect f = handle->frame();
      if (f.insetBy(-kGrabSlop, -kGrabSlop).contains(local)) {
        double d = std::hypot(local.x - (f.x + f.width / 2), local.y - (f.y + f.height / 2));
        if (!dragged_ || d < best) dragged_ = index, best = d;
      }
      ++index;
    }
  });
}

void TPBezierCurveView::mouseDragged(appkit::NSEvent& event) {
  tpProtect("-[TPBezierCurveView mouseDragged:]", [&] {
    if (!dragged_ || !enabled_) return;
    gfx::Point fraction = fractionForPoint(convertPoint(event.locationInWindow(), nullptr));
    fraction.x = std::clamp(fraction.x, 0.0, 1.0);
    gfx::Point point1 = handlePoint(*handle1_), point2 = handlePoint(*handle2_);
    (dragged_ == 1 ? point1 : point2) = fraction;
    placeHandles(point1, point2);
    moved_ = true;
    if (auto d = delegate.lock()) d->bezierCurveViewDidUpdatePoint1(*this, point1, point2);
  });
}

void TPBezierCurveView::mouseUp(appkit::NSEvent&) {
  tpProtect("-[TPBezierCurveView mouseUp:]", [&] {
    bool wasDragging = dragged_ && moved_;
    dragged_ = 0;
    moved_ = false;
    if (!wasDragging) return;
    placeHandles(p1_, p2_);
    if (auto d = delegate.lock()) d->bezierCurveViewDidEndDragging(*this);
  });
}

void TPBezierCurveView::drawRect(gfx::Context& context, const gfx::Rect&) {
  tpProtect("-[TPBezierCurveView drawRect:]", [&] {
    gfx::Point start = pointForFraction({0, 0}), end = pointForFraction({1, 1});
    gfx::Rect h1 = handle1_->frame(), h2 = handle2_->frame();
    gfx::Point c1{h1.x + h1.width / 2, h1.y + h1.height / 2}, c2{h2.x + h2.width / 2, h2.y + h2.height / 2};
    context.setLineWidth(1);
    context.setStrokeColor(kGuideColor);
    context.strokeRect(bounds());
    context.setLineDash({3, 3});
    context.strokeLine(start, end);
    context.setLineDash({});
    context.strokeLine(start, c1);
    context.strokeLine(end, c2);
    context.setLineWidth(2);
    context.setStrokeColor(kCurveColor);
    context.moveTo(start);
    context.curveTo(c1, c2, end);
    context.strokePath();
  });
}

}  // namespace zelto
