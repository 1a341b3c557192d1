/*
 * Implements a layer tree's ownership, drawing and geometry. Parents own their sublayers through
 * shared pointers and children point back weakly, so adding a layer first detaches it from any
 * former parent. Drawing comes in parts a caller combines: the shadow beneath, then
 * renderBackground drawing own content and recursing into visible sublayers in their own
 * translated space, then the border on top. Position and transformed frame are derived from frame,
 * anchor and transform, and key-path access exposes the two rotations.
 */
#include "platform/appkit/layer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/appkit/shape_layer.h"
#include "platform/graphics/context.h"

namespace appkit {

RT_DEFINE_CLASS(CALayer, rt::Object, "backgroundColor", "setBackgroundColor:", "borderColor", "setBorderColor:",
                "borderWidth", "setBorderWidth:", "cornerRadius", "setCornerRadius:", "masksToBounds",
                "setMasksToBounds:", "sublayers", "addSublayer:", "removeFromSuperlayer", "removeAllAnimations")
RT_DEFINE_CLASS(CAGradientLayer, CALayer, "colors", "setColors:", "startPoint", "setStartPoint:", "endPoint",
                "setEndPoint:")

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
  // Null and self are rejected. Detaching first keeps a layer in one sublayer list only, so
  // re-adding a layer to the same parent moves it to the front.
  if (!layer || layer.get() == this) return;
  layer->removeFromSuperlayer();
  layer->superlayer_ = std::static_pointer_cast<CALayer>(shared_from_this());
  sublayers_.push_back(layer);
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  layer->removeFromSuperlayer();
  layer->superlayer_ = std::static_pointer_cast<CALayer>(shared_from_this());
  // Index is clamped: inserting at 10 among 3 sublayers appends at position 3.
  sublayers_.insert(sublayers_.begin() + static_cast<long>(std::min(index, sublayers_.size())), layer);
}

void CALayer::removeFromSuperlayer() {
  auto parent = superlayer_.lock();
  // The back link is cleared even when the parent has already gone.
  superlayer_.reset();
  if (!parent) return;
  auto self = shared_from_this();
  std::erase_if(parent->sublayers_, [&](const auto& l) { return l.get() == this; });
}

void CALayer::drawInContext(gfx::Context& context, const gfx::Rect& bounds, bool) const {
  if (!backgroundColor || backgroundColor->alpha <= 0) return;
  context.setFillColor(*backgroundColor);
  if (cornerRadius > 0)
    context.fillRoundedRect(bounds, cornerRadius);
  else
    context.fillRect(bounds);
}

void CALayer::renderBackground(gfx::Context& context, const gfx::Rect& bounds, bool flipped) const {
  drawInContext(context, bounds, flipped);
  for (const auto& sub : sublayers_) {
    if (sub->hidden) continue;
    // The saved state is restored at the end of each pass, so a sublayer's alpha, translation and
    // clip never reach its siblings.
    gfx::Context::State state(context);
    context.setAlpha(sub->opacity);
    context.translate(sub->frame.x, sub->frame.y);
    gfx::Rect own{0, 0, sub->frame.width, sub->frame.height};
    if (sub->masksToBounds) context.clipToRoundedRect(own, sub->cornerRadius);
    sub->renderBackground(context, own, flipped);
    // Each sublayer's border is drawn after its whole subtree, so it lies over its own sublayers.
    sub->renderBorder(context, own);
  }
}

bool CALayer::applyTransform(gfx::Context& context, const gfx::Rect& bounds) const {
  if (transformRotationX == 0 && transformRotationY == 0) return true;
  // Turned about y the width shows foreshortened by its cosine; about x the
  // height.
  double sx = std::cos(transformRotationY), sy = std::cos(transformRotationX);
  // A quarter turn gives a cosine of about 0, so the layer stands edge-on and the caller should
  // draw nothing. A turn of π/3 about y gives sx = 0.5, halving the width.
  if (std::abs(sx) < 1e-9 || std::abs(sy) < 1e-9) return false;
  // Moving to the centre, scaling and moving back keeps the midpoint fixed while the sides shrink
  // toward it.
  context.translate(bounds.midX(), bounds.midY());
  context.scale(sx, sy);
  context.translate(-bounds.midX(), -bounds.midY());
  return true;
}

void CALayer::clipToMask(gfx::Context& context) const {
  auto shape = std::dynamic_pointer_cast<CAShapeLayer>(mask);
  if (!shape || shape->path.isEmpty()) return;
  // The path is in the mask's frame, so it is shifted by the frame origin while it is added. The
  // shift is then undone so later drawing is not offset.
  context.translate(shape->frame.x, shape->frame.y);
  shape->path.addTo(context);
  context.translate(-shape->frame.x, -shape->frame.y);
  context.clipToPath();
}

void CALayer::renderBorder(gfx::Context& context, const gfx::Rect& bounds) const {
  if (borderWidth <= 0 || !borderColor || borderColor->alpha <= 0) return;
  // Inside the bounds, as a layer's border lies.
  double inset = borderWidth / 2;
  // A stroke centred on a rect inset by half the width stays inside the bounds, and the radius
  // shrinks by the same amount to stay concentric. Width 4 with radius 10 on 100×50 strokes a
  // 96×46 rect with radius 8.
  context.strokeRoundedRect(bounds.insetBy(inset, inset), std::max(0.0, cornerRadius - inset), borderWidth,
                            *borderColor);
}

void CALayer::renderShadow(gfx::Context& context, const gfx::Rect& bounds, bool flipped) const {
  if (hidden || !shadowColor || shadowColor->alpha <= 0) return;
  gfx::Context::State state(context);
  // The layer's opacity multiplies whatever alpha the context already has.
  context.setAlpha(context.alpha() * opacity);
  // The offset is y-up, so a flipped context negates its height to move the shadow the same way on
  // screen.
  context.translate(shadowOffset.width, flipped ? -shadowOffset.height : shadowOffset.height);
  // The blur reaches no further than the radius: blurring only that much
  // around the shape, not the whole clip, keeps a window's snapshot quick.
  const double reach = std::max(0.0, shadowRadius);
  // The clip is the bounds grown by the radius plus 1: a radius of 5 grows each side by 6.
  context.clipToRect(bounds.insetBy(-reach - 1, -reach - 1));
  context.beginTransparencyLayer();
  context.setFillColor(*shadowColor);
  if (cornerRadius > 0)
    context.fillRoundedRect(bounds, cornerRadius);
  else
    context.fillRect(bounds);
  context.endTransparencyLayer(shadowRadius);
}

void CAGradientLayer::drawInContext(gfx::Context& context, const gfx::Rect& bounds, bool flipped) const {
  CALayer::drawInContext(context, bounds, flipped);
  // The background is drawn even when there are no gradient colours.
  if (colors.empty()) return;
  // Unit points run with y up; the angle is measured in the drawing space.
  double dx = (endPoint.x - startPoint.x) * bounds.width;
  double dy = (endPoint.y - startPoint.y) * bounds.height;
  if (flipped) dy = -dy;
  // The defaults (0.5, 0) to (0.5, 1) on 100×40 bounds give dx 0 and dy 40, so the angle is 90°,
  // or −90° when flipped. Coincident points give 0.
  double angle = (dx == 0 && dy == 0) ? 0 : std::atan2(dy, dx) * 180 / std::numbers::pi;
  gfx::Context::State state(context);
  if (cornerRadius > 0) context.clipToRoundedRect(bounds, cornerRadius);
  context.drawLinearGradient(bounds, colors, locations, angle);
}

}  // namespace appkit

namespace appkit {

rt::Value CALayer::valueForKeyPath(std::string_view keyPath) const {
  if (keyPath == "transform.rotation.x") return transformRotationX;
  if (keyPath == "transform.rotation.y") return transformRotationY;
  return {};
}

void CALayer::setValueForKeyPath(const rt::Value& value, std::string_view keyPath) {
  // Non-numbers are ignored, and so are key paths other than the two rotations.
  if (!value.isNumber()) return;
  if (keyPath == "transform.rotation.x") transformRotationX = value.doubleValue();
  if (keyPath == "transform.rotation.y") transformRotationY = value.doubleValue();
}

}  // namespace appkit

#include "platform/appkit/shape_layer.h"

namespace appkit {
RT_DEFINE_CLASS(CAShapeLayer, CALayer, "path", "setPath:")
gfx::Point CALayer::position() const {
  if (position_) return *position_;
  // With anchor (0.5, 0.5) and frame (10, 20, 100, 40), the position is (60, 40).
  return {frame.x + anchorPoint.x * frame.width, frame.y + anchorPoint.y * frame.height};
}

gfx::Rect CALayer::transformedFrame() const {
  gfx::Point at = position();
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool first = true;
  for (gfx::Point corner : {gfx::Point{0, 0}, gfx::Point{frame.width, 0}, gfx::Point{0, frame.height},
                            gfx::Point{frame.width, frame.height}}) {
    // Each corner is taken relative to the anchor, transformed, then moved to the position; the
    // result is the box around all four. A scale of 2 with anchor (0, 0) on frame (10, 20, 100,
    // 40) gives (10, 20, 200, 80).
    gfx::Point p = transform.apply({corner.x - anchorPoint.x * frame.width, corner.y - anchorPoint.y * frame.height});
    p = {p.x + at.x, p.y + at.y};
    minX = first ? p.x : std::min(minX, p.x);
    minY = first ? p.y : std::min(minY, p.y);
    maxX = first ? p.x : std::max(maxX, p.x);
    maxY = first ? p.y : std::max(maxY, p.y);
    first = false;
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

void CALayer::resetGeometry() {
  // Clearing the stored position makes position follow the frame again; sublayerTransform is left
  // as it is.
  anchorPoint = {0, 0};
  transform = {};
  position_.reset();
}

}  // namespace appkit
