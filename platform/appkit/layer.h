#pragma once
// The look a layer-backed view draws with: background, border, corner
// radius, clipping, opacity, and sublayers (gradients among them). Layers
// hold plain colour values (an absent background draws nothing), as the
// host's layers hold colour references, not colour objects.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace gfx {
class Context;
}

namespace appkit {

inline constexpr const char* kCAGravityResize = "resize";

// A layer's 2-D transform plus its z scale: x' = a·x + c·y + tx,
// y' = b·x + d·y + ty.
struct CATransform3D {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  double scaleZ = 1;
  static CATransform3D makeScale(double sx, double sy, double sz) { return {sx, 0, 0, sy, 0, 0, sz}; }
  gfx::Point apply(gfx::Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0 && scaleZ == 1; }
};

class CALayer : public rt::Object {
  RT_CLASS(CALayer)
 public:
  std::optional<gfx::Color> backgroundColor;
  std::optional<gfx::Color> borderColor;
  double borderWidth = 0;
  double cornerRadius = 0;
  bool masksToBounds = false;
  // A view's shadow (its NSShadow): the bounds' silhouette, rounded by the
  // corner radius, in this colour, moved by the offset (y up, as the
  // platform's layers have it) and blurred by the radius; the superview
  // draws it under the view (`renderShadow`). No colour, no shadow.
  std::optional<gfx::Color> shadowColor;
  gfx::Size shadowOffset;
  double shadowRadius = 0;
  double opacity = 1;
  bool hidden = false;  // a hidden layer draws nothing, its sublayers included
  gfx::Rect frame;  // in the superlayer (the view's bounds for a view's layer)
  std::string contentsGravity = kCAGravityResize;
  // Rotations of the layer's transform about x and y, in radians: the key
  // paths "transform.rotation.x" and "transform.rotation.y".
  double transformRotationX = 0;
  double transformRotationY = 0;
  // Geometry in the superlayer, y up: a point q of the bounds lands at
  // position + transform(q − anchorPoint × size). Until set, the position
  // is where the anchor lies in `frame`, so an untransformed layer sits
  // at `frame`. Drawing ignores the transform (headless).
  gfx::Point anchorPoint{0, 0};
  CATransform3D transform;
  // Applied to the sublayers only. Recorded: drawing a view into a context
  // leaves it out, so a snapshot scales its context and the scale counts once.
  CATransform3D sublayerTransform;
  gfx::Point position() const;
  void setPosition(gfx::Point position) { position_ = position; }
  // The bounds as the transform, anchor and position place them.
  gfx::Rect transformedFrame() const;
  // Back to the untransformed layer at `frame`.
  void resetGeometry();
  // Only what the mask covers shows (shape_layer.h).
  std::shared_ptr<CALayer> mask;

  // "transform.rotation.x" / ".y" as numbers; other key paths read null and
  // are not written.
  rt::Value valueForKeyPath(std::string_view keyPath) const;
  void setValueForKeyPath(const rt::Value& value, std::string_view keyPath);

  const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
  void addSublayer(const std::shared_ptr<CALayer>& layer);
  // Index 0 is the back-most; an index past the end appends.
  void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
  void removeFromSuperlayer();
  std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
  // Layers change at once here; this records that a caller dropped pending animations.
  void removeAllAnimations() { ++animationsRemoved_; }
  int animationsRemovedCount() const { return animationsRemoved_; }

  // Applies the rotations about x and y to a context in `bounds`' space, as
  // seen from straight ahead: false when the layer stands edge-on and
  // shows nothing.
  bool applyTransform(gfx::Context& context, const gfx::Rect& bounds) const;
  // Clips to what a shape-layer mask covers (a mask without a path, or of
  // another kind, leaves the clip alone).
  void clipToMask(gfx::Context& context) const;

  // `bounds` is this layer's own space; `flipped` tells whether y runs down
  // in it. The background and own content; then the sublayers. The border
  // is drawn on top of everything by `renderBorder`.
  virtual void drawInContext(gfx::Context& context, const gfx::Rect& bounds, bool flipped) const;
  void renderBackground(gfx::Context& context, const gfx::Rect& bounds, bool flipped) const;
  void renderBorder(gfx::Context& context, const gfx::Rect& bounds) const;
  void renderShadow(gfx::Context& context, const gfx::Rect& bounds, bool flipped) const;

 private:
  std::vector<std::shared_ptr<CALayer>> sublayers_;
  std::weak_ptr<CALayer> superlayer_;
  int animationsRemoved_ = 0;
  std::optional<gfx::Point> position_;
};

// A linear gradient between unit points of the layer: (0, 0) is the
// bottom-left corner, (1, 1) the top-right.
class CAGradientLayer : public CALayer {
  RT_CLASS(CAGradientLayer)
 public:
  std::vector<gfx::Color> colors;
  std::vector<double> locations;
  gfx::Point startPoint{0.5, 0};
  gfx::Point endPoint{0.5, 1};

  void drawInContext(gfx::Context& context, const gfx::Rect& bounds, bool flipped) const override;
};

}  // namespace appkit
