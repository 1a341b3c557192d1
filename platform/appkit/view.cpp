/*
 * Implements the view tree: each view holds its subviews strongly and its superview and window
 * weakly, and geometry, appearance, layout and drawing all walk that tree. A frame is in the
 * superview's space; bounds are the same area after a bounds origin, per-axis scale, flip and
 * centre rotation. toRoot and fromRoot chain those steps one view at a time, and conversion, hit
 * testing and drawing apply the same steps. Tree changes notify each moved view and its
 * descendants and post a key-value change for "superview". Drawing recurses through displayIn,
 * which renderToBitmap starts after laying out the subtree.
 */
#include "platform/appkit/view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/constraint.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"

namespace appkit {

namespace {
// Main thread only, like the views.
int superviewChangeMuted = 0;
}  // namespace

RT_DEFINE_CLASS(NSView, NSResponder, "frame", "setFrame:", "bounds", "setBoundsOrigin:", "scaleUnitSquareToSize:", "isFlipped", "isHidden",
                "setHidden:", "alphaValue", "setAlphaValue:", "tag", "setTag:", "identifier", "setIdentifier:",
                "subviews", "superview", "window", "addSubview:", "addSubview:positioned:relativeTo:",
                "removeFromSuperview", "viewWithTag:", "convertPoint:fromView:", "convertPoint:toView:",
                "convertRect:fromView:", "convertRect:toView:", "hitTest:", "autoresizingMask",
                "setAutoresizingMask:", "frameCenterRotation", "setFrameCenterRotation:", "constraints",
                "addConstraint:", "removeConstraint:", "intrinsicContentSize", "fittingSize", "layout", "wantsLayer",
                "setWantsLayer:", "layer", "appearance", "setAppearance:", "effectiveAppearance", "trackingAreas",
                "addTrackingArea:", "removeTrackingArea:", "updateTrackingAreas", "addCursorRect:cursor:",
                "discardCursorRects", "resetCursorRects", "drawRect:", "display", "setNeedsDisplay:",
                "visibleRect", "scrollRectToVisible:", "acceptsFirstMouse:", "viewDidChangeEffectiveAppearance")

NSView::NSView(gfx::Rect frame) : frame_(frame) {}

gfx::Rect NSView::frame() const {
  // An unrotated view reports its stored frame.
  if (rotation_ == 0) return frame_;
  // The bounding box of the frame turned about its centre.
  double r = rotation_ * std::numbers::pi / 180;
  double c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
  // The box of the rotated frame: a 100 by 50 frame at 90 degrees gives c 0 and s 1, so a 50 by
  // 100 box with the same centre.
  double w = frame_.width * c + frame_.height * s, h = frame_.width * s + frame_.height * c;
  return {frame_.midX() - w / 2, frame_.midY() - h / 2, w, h};
}

void NSView::setFrame(const gfx::Rect& frame) {
  // Setting an equal frame does nothing, so no redraw, relayout or change notice fires.
  if (frame == frame_) return;
  gfx::Size old = frame_.size();
  frame_ = frame;
  if (layer_) layer_->frame = bounds();
  // Only a size change resizes subviews and asks for layout; a pure move does neither.
  if (old != frame.size()) frameDidChange(old);
  needsDisplay_ = true;
  if (auto parent = superview()) parent->subviewFrameDidChange(*this);
  didChangeValueForKey(*this, "frame");
}

void NSView::setFrameCenterRotation(double degrees) {
  if (degrees == rotation_) return;
  rotation_ = degrees;
  // The stored frame is unchanged, but frame() reports the rotated box, so observers of "frame"
  // are told.
  didChangeValueForKey(*this, "frame");
}

void NSView::setFrameOrigin(gfx::Point origin) { setFrame({origin, frame_.size()}); }
void NSView::setFrameSize(gfx::Size size) { setFrame({frame_.origin(), size}); }
void NSView::setBoundsOrigin(gfx::Point origin) { boundsOrigin_ = origin; }
// Only the origin is kept; the rect's size is ignored.
void NSView::setBounds(const gfx::Rect& bounds) { setBoundsOrigin(bounds.origin()); }
void NSView::setBoundsScale(double scale) {
  // Non-positive and NaN scales are rejected, since !(scale > 0) is true for NaN; setting the same
  // uniform scale again does nothing.
  if (!(scale > 0) || (scale == boundsScale_ && scale == boundsScaleY_)) return;
  boundsScale_ = boundsScaleY_ = scale;
  if (layer_) layer_->frame = bounds();
  needsDisplay_ = true;
}

void NSView::scaleUnitSquareToSize(gfx::Size size) {
  if (!(size.width > 0) || !(size.height > 0) || (size.width == 1 && size.height == 1)) return;
  // Scales multiply, so a scale of 2 followed by a size of {2, 3} gives 4 across and 6 down.
  boundsScale_ *= size.width;
  boundsScaleY_ *= size.height;
  if (layer_) layer_->frame = bounds();
  needsDisplay_ = true;
}

void NSView::frameDidChange(gfx::Size oldSize) {
  if (autoresizesSubviews_) resizeSubviewsWithOldSize(oldSize);
  needsLayout_ = true;
}

namespace {
gfx::Rect intersection(const gfx::Rect& a, const gfx::Rect& b) {
  double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  // Rects that only touch, or do not overlap, give the empty rect.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// One axis of autoresizing: the change is shared equally by the flexible parts.
void resizeAxis(double& origin, double& length, double delta, bool minFlex, bool sizeFlex, bool maxFlex) {
  int parts = int(minFlex) + int(sizeFlex) + int(maxFlex);
  if (parts == 0 || delta == 0) return;
  // A 30-point widening with flexible left margin and width moves the origin by 15 and widens by
  // 15; a flexible right margin takes its share by changing neither.
  double share = delta / parts;
  if (minFlex) origin += share;
  // Length is kept at zero or above when shrinking.
  if (sizeFlex) length = std::max(0.0, length + share);
}
}  // namespace

gfx::Rect NSView::visibleRect() const {
  gfx::Rect visible = bounds();
  for (auto a = superview(); a; a = a->superview()) {
    // Only clipping ancestors narrow the rect; others are passed over.
    if (!a->clipsToBounds()) continue;
    gfx::Rect inAncestor = a->convertRect(visible, this);
    // The rect is carried into the ancestor's space, cut to its bounds and carried back, so each
    // step narrows it in this view's own space.
    visible = convertRect(intersection(inAncestor, a->bounds()), a.get());
  }
  return visible;
}

void NSView::setHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  if (auto parent = superview()) parent->didChangeSubviewHidden(*this);
}

bool NSView::isHiddenOrHasHiddenAncestor() const {
  // A view counts as hidden when it or any ancestor is hidden.
  for (const NSView* v = this; v; v = v->superview_.lock().get())
    if (v->hidden_) return true;
  return false;
}

std::shared_ptr<NSWindow> NSView::window() const {
  // Only a root holds its window directly; other views find it through their superviews.
  if (auto w = window_.lock()) return w;
  if (auto s = superview_.lock()) return s->window();
  return nullptr;
}

void NSView::addSubview(const std::shared_ptr<NSView>& view) { addSubview(view, Ordered::Above, nullptr); }

void NSView::addSubview(const std::shared_ptr<NSView>& view, Ordered place, const std::shared_ptr<NSView>& relativeTo) {
  // Null, this view itself and any ancestor of this view are refused, since adding one would make
  // a cycle.
  if (!view || view.get() == this || isDescendantOf(*view)) return;
  // Holds the view while it leaves its old parent, which may own its only other reference.
  auto keep = view;
  {
    // The move announces one change of superview, below.
    ++superviewChangeMuted;
    view->removeFromSuperview();
    --superviewChangeMuted;
  }
  view->superview_ = std::static_pointer_cast<NSView>(shared_from_this());
  auto at = std::find(subviews_.begin(), subviews_.end(), relativeTo);
  // With no sibling given, or one not found here, the view goes to the end when above or to the
  // front when below; the end is drawn last and hit first.
  if (!relativeTo || at == subviews_.end())
    subviews_.insert(place == Ordered::Above ? subviews_.end() : subviews_.begin(), view);
  else
    subviews_.insert(place == Ordered::Above ? at + 1 : at, view);
  // Hooks run after the view is in place, so the moved view and its descendants see the new tree.
  view->viewDidMoveToSuperview();
  view->notifyMovedToWindow();
  didChangeValueForKey(*view, "superview");
}

void NSView::removeFromSuperview() {
  auto parent = superview_.lock();
  if (!parent) return;
  // Keep this view alive while it leaves its parent's list.
  auto self = shared_from_this();
  // The window is told while the view can still reach it through its superview.
  if (auto w = window()) w->viewWillLeaveTree(*this);
  superview_.reset();
  // Removal is by identity, not by equality.
  std::erase_if(parent->subviews_, [&](const std::shared_ptr<NSView>& v) { return v.get() == this; });
  viewDidMoveToSuperview();
  notifyMovedToWindow();
  if (superviewChangeMuted == 0) didChangeValueForKey(*this, "superview");
}

void NSView::notifyMovedToWindow() {
  viewDidMoveToWindow();
  // Iterates a copy, since the hooks may add or remove subviews.
  for (const auto& v : std::vector(subviews_)) v->notifyMovedToWindow();
}

void NSView::setSubviews(const std::vector<std::shared_ptr<NSView>>& views) {
  for (const auto& v : std::vector(subviews_))
    if (std::find(views.begin(), views.end(), v) == views.end()) v->removeFromSuperview();
  for (const auto& v : views) addSubview(v);
}

// Searches depth first, this view before its subviews, and answers the first match.
std::shared_ptr<NSView> NSView::viewWithIdentifier(const std::string& identifier) {
  if (identifier_ == identifier) return std::static_pointer_cast<NSView>(shared_from_this());
  for (const auto& v : subviews_)
    if (auto found = v->viewWithIdentifier(identifier)) return found;
  return nullptr;
}

// Same search order as viewWithIdentifier.
std::shared_ptr<NSView> NSView::viewWithTag(long tag) {
  if (tag_ == tag) return std::static_pointer_cast<NSView>(shared_from_this());
  for (const auto& v : subviews_)
    if (auto found = v->viewWithTag(tag)) return found;
  return nullptr;
}

bool NSView::isDescendantOf(const NSView& view) const {
  // A view counts as its own descendant.
  for (const NSView* v = this; v; v = v->superview_.lock().get())
    if (v == &view) return true;
  return false;
}

std::shared_ptr<NSView> NSView::ancestorSharedWithView(const NSView& view) const {
  // Answers the first view from this one upward that contains the other; null when they are in
  // different trees.
  for (auto v = std::const_pointer_cast<NSView>(std::static_pointer_cast<const NSView>(shared_from_this())); v;
       v = v->superview())
    if (view.isDescendantOf(*v)) return v;
  return nullptr;
}

std::shared_ptr<NSViewController> NSView::viewController() const { return viewController_.lock(); }

std::shared_ptr<NSResponder> NSView::nextResponder() const {
  // An explicitly set next responder wins; then the view controller, then the superview, and last
  // the window.
  if (auto explicitNext = NSResponder::nextResponder()) return explicitNext;
  if (auto c = viewController_.lock()) return c;
  if (auto s = superview_.lock()) return s;
  return window_.lock();
}

namespace {
// A point of the superview's space turned about the frame's centre, from +x
// towards +y of that space (degrees).
gfx::Point turnAboutCentre(gfx::Point p, const gfx::Rect& frame, double degrees) {
  if (degrees == 0) return p;
  double r = degrees * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
  double dx = p.x - frame.midX(), dy = p.y - frame.midY();
  // Rotates by the usual matrix: at 90 degrees a point one unit right of centre moves to one unit
  // along +y from centre.
  return {frame.midX() + dx * c - dy * s, frame.midY() + dx * s + dy * c};
}
}  // namespace

// One step between a view's bounds space and its superview's (the window's
// space, y up, for a root), the frame's rotation included.
gfx::Point NSView::toRoot(gfx::Point p) const {
  for (const NSView* v = this; v; v = v->superview_.lock().get()) {
    auto parent = v->superview_.lock();
    bool parentFlipped = parent && parent->isFlipped();
    double kx = v->boundsScale_, ky = v->boundsScaleY_;
    // Each step takes off the bounds origin, applies the bounds scale and adds the frame origin.
    double x = v->frame_.x + (p.x - v->boundsOrigin_.x) * kx;
    double y = v->isFlipped() == parentFlipped ? v->frame_.y + (p.y - v->boundsOrigin_.y) * ky
                                              : v->frame_.y + v->frame_.height - (p.y - v->boundsOrigin_.y) * ky;
    // Rotation comes last, in the parent's space, about the frame's centre.
    p = turnAboutCentre({x, y}, v->frame_, v->rotation_);
  }
  return p;
}

gfx::Point NSView::fromRoot(gfx::Point p) const {
  std::vector<const NSView*> chain;
  // Collects this view and its ancestors so the steps can run root first.
  for (const NSView* v = this; v; v = v->superview_.lock().get()) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const NSView* v = *it;
    auto parent = v->superview_.lock();
    bool parentFlipped = parent && parent->isFlipped();
    // Each step undoes one toRoot step: turn back by the rotation, then move from frame space into
    // bounds space.
    p = v->intoBounds(turnAboutCentre(p, v->frame_, -v->rotation_), parentFlipped);
  }
  return p;
}

gfx::Point NSView::intoBounds(gfx::Point p, bool parentFlipped) const {
  double kx = boundsScale_, ky = boundsScaleY_;
  // The inverse of one toRoot step, dividing by the scale where toRoot multiplied.
  return {boundsOrigin_.x + (p.x - frame_.x) / kx,
          isFlipped() == parentFlipped ? boundsOrigin_.y + (p.y - frame_.y) / ky
                                       : boundsOrigin_.y + (frame_.height - (p.y - frame_.y)) / ky};
}

gfx::Point NSView::convertPoint(gfx::Point point, const NSView* fromView) const {
  // A null fromView means the point is already in window space.
  return fromRoot(fromView ? fromView->toRoot(point) : point);
}

gfx::Point NSView::convertPointToView(gfx::Point point, const NSView* toView) const {
  gfx::Point inWindow = toRoot(point);
  // A null toView answers in window space.
  return toView ? toView->fromRoot(inWindow) : inWindow;
}

namespace {
// The box around the four corners as `convert` places them: through a
// rotation a rectangle's image is turned, and its box is what a rect holds.
template <class F>
gfx::Rect boxOfCorners(const gfx::Rect& rect, F&& convert) {
  const gfx::Point corners[] = {rect.origin(), {rect.maxX(), rect.y}, {rect.x, rect.maxY()}, {rect.maxX(), rect.maxY()}};
  // Rotated corners need not keep their order, so the box takes each coordinate's minimum and
  // maximum over all four.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (gfx::Point c : corners) {
    gfx::Point p = convert(c);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

gfx::Rect NSView::convertRect(const gfx::Rect& rect, const NSView* fromView) const {
  // The rect is standardized first, so a negative width or height gives the same box.
  return boxOfCorners(rect.standardized(), [&](gfx::Point p) { return convertPoint(p, fromView); });
}

gfx::Rect NSView::convertRectToView(const gfx::Rect& rect, const NSView* toView) const {
  return boxOfCorners(rect.standardized(), [&](gfx::Point p) { return convertPointToView(p, toView); });
}

std::shared_ptr<NSView> NSView::hitTest(gfx::Point point) {
  // The point arrives in superview space and is turned back before it is tested against the
  // unrotated frame.
  point = turnAboutCentre(point, frame_, -rotation_);
  // A hidden view hides its whole subtree from hits.
  if (hidden_ || !frame_.contains(point)) return nullptr;
  auto parent = superview_.lock();
  bool parentFlipped = parent && parent->isFlipped();
  gfx::Point local = intoBounds(point, parentFlipped);
  // Front-most subview first, which is the last one drawn.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (auto hit = (*it)->hitTest(local)) return hit;
  // When no subview claims the point, this view takes it.
  return std::static_pointer_cast<NSView>(shared_from_this());
}

void NSView::resizeSubviewsWithOldSize(gfx::Size oldSize) {
  for (const auto& v : std::vector(subviews_)) v->resizeWithOldSuperviewSize(oldSize);
}

void NSView::resizeWithOldSuperviewSize(gfx::Size oldSize) {
  auto parent = superview();
  if (!parent) return;
  // The change is the superview's current frame size against its old size, one axis at a time.
  gfx::Size now = parent->frame_.size();
  gfx::Rect f = frame_;
  auto m = autoresizingMask_;
  resizeAxis(f.x, f.width, now.width - oldSize.width, m & NSViewMinXMargin, m & NSViewWidthSizable,
             m & NSViewMaxXMargin);
  resizeAxis(f.y, f.height, now.height - oldSize.height, m & NSViewMinYMargin, m & NSViewHeightSizable,
             m & NSViewMaxYMargin);
  // setFrame runs only on a real change, and it cascades to this view's own subviews when its size
  // changed.
  if (f != frame_) setFrame(f);
}

void NSView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint) {
  // Null and duplicate constraints are ignored.
  if (constraint && std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end())
    constraints_.push_back(constraint);
}

void NSView::removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint) {
  // Removes every equal entry; an absent one is a no-op.
  std::erase(constraints_, constraint);
}

gfx::Size NSView::fittingSize() const {
  gfx::Size intrinsic = intrinsicContentSize();
  // A negative intrinsic dimension stands for none and falls back to the frame's.
  return {intrinsic.width >= 0 ? intrinsic.width : frame_.width,
          intrinsic.height >= 0 ? intrinsic.height : frame_.height};
}

void NSView::invalidateIntrinsicContentSize() {
  // The superview is the one marked, since its layout places this view.
  if (auto parent = superview()) parent->needsLayout_ = true;
}

void NSView::layoutSubtreeIfNeeded() {
  if (needsLayout_) {
    // The flag is cleared before layout runs, so a layout that marks the view again leaves it
    // marked for the next pass.
    needsLayout_ = false;
    layout();
  }
  // Subviews are visited after this view's layout, over a copy, so they see the frames it has just
  // set.
  for (const auto& v : std::vector(subviews_)) v->layoutSubtreeIfNeeded();
}

void NSView::setWantsLayer(bool wants) {
  if (wants && !layer_) {
    layer_ = std::make_shared<CALayer>();
    // A new layer matches the bounds; turning layers off discards the layer and its settings.
    layer_->frame = bounds();
  } else if (!wants) {
    layer_.reset();
  }
}

namespace {
void appearanceChanged(NSView& view) {
  view.viewDidChangeEffectiveAppearance();
  view.setNeedsDisplay();
  for (const auto& v : std::vector(view.subviews()))
    if (!v->appearance()) appearanceChanged(*v);
}
}  // namespace

void NSView::setAppearance(std::shared_ptr<NSAppearance> appearance) {
  appearance_ = std::move(appearance);
  appearanceChanged(*this);
}

std::shared_ptr<NSAppearance> NSView::effectiveAppearance() const {
  // Own appearance first, then the superview's, then the window's, then the application's.
  if (appearance_) return appearance_;
  if (auto s = superview()) return s->effectiveAppearance();
  if (auto w = window_.lock()) return w->effectiveAppearance();
  return NSApplication::shared().effectiveAppearance();
}

void NSView::addTrackingArea(const std::shared_ptr<NSTrackingArea>& area) {
  if (!area || std::find(trackingAreas_.begin(), trackingAreas_.end(), area) != trackingAreas_.end()) return;
  trackingAreas_.push_back(area);
  // An area starts inside or outside where the pointer is now, so an area
  // replaced under the pointer still reports the leave; only the first
  // event after an assumed inside can be a leave without an enter.
  if (area->options() & NSTrackingAssumeInside) return;
  auto w = window();
  auto pointer = NSEvent::mouseLocation();
  if (!w || !pointer) return;
  // The pointer location less the window origin is in window space, which convertPoint takes when
  // fromView is null.
  gfx::Point local = convertPoint(*pointer - w->frame().origin(), nullptr);
  gfx::Rect rect = (area->options() & NSTrackingInVisibleRect) ? visibleRect() : area->rect();
  area->setMouseInside(rect.contains(local));
}

void NSView::removeTrackingArea(const std::shared_ptr<NSTrackingArea>& area) { std::erase(trackingAreas_, area); }

void NSView::addCursorRect(const gfx::Rect& rect, const std::shared_ptr<NSCursor>& cursor) {
  if (cursor) cursorRects_.push_back({rect, cursor});
}

void NSView::drawRect(gfx::Context&, const gfx::Rect&) {}

void NSView::displayIn(gfx::Context& context) {
  // A hidden or fully transparent view skips its whole subtree.
  if (hidden_ || alpha_ <= 0) return;
  gfx::Context::State state(context);
  // Alpha multiplies down the tree, together with the layer's opacity.
  context.setAlpha(context.alpha() * alpha_ * (layer_ ? layer_->opacity : 1));
  if (boundsScale_ != 1 || boundsScaleY_ != 1) context.scale(boundsScale_, boundsScaleY_);
  context.translate(-boundsOrigin_.x, -boundsOrigin_.y);
  gfx::Rect b = bounds();
  // When the layer's transform answers false, the rest of this view's drawing is skipped, subviews
  // and border included.
  if (layer_ && !layer_->applyTransform(context, b)) return;
  if (layer_ && layer_->masksToBounds) context.clipToRoundedRect(b, layer_->cornerRadius);
  if (layer_) layer_->clipToMask(context);
  if (layer_) layer_->renderBackground(context, b, isFlipped());
  {
    gfx::Context::State own(context);
    // The view's own drawing is clipped to its bounds; subviews are clipped below only when
    // clipsToBounds says so.
    context.clipToRect(b);
    drawRect(context, b);
  }
  {
    gfx::Context::State children(context);
    if (clipsToBounds()) context.clipToRect(b);
    for (const auto& v : std::vector(subviews_)) {
      gfx::Context::State child(context);
      const gfx::Rect& f = v->frame_;
      // Moves to the child's frame origin, turns about the frame centre and flips over the frame
      // height when flip differs, matching toRoot.
      context.translate(f.x, f.y);
      if (v->rotation_ != 0) {
        context.translate(f.width / 2, f.height / 2);
        context.rotate(v->rotation_ * std::numbers::pi / 180);
        context.translate(-f.width / 2, -f.height / 2);
      }
      if (v->isFlipped() != isFlipped()) context.flip(f.height);
      // Under the view and outside its clip, as a shadow falls.
      if (v->layer_ && !v->hidden_ && v->alpha_ > 0) {
        // The shadow is drawn before the child, in its own saved state, so it sits under the child
        // and outside the child's clip.
        gfx::Context::State shadow(context);
        context.setAlpha(context.alpha() * v->alpha_);
        v->layer_->renderShadow(context, {0, 0, f.width, f.height}, v->isFlipped());
      }
      v->displayIn(context);
    }
  }
  // The border is drawn over the subviews.
  if (layer_) layer_->renderBorder(context, b);
  needsDisplay_ = false;
}

gfx::Bitmap NSView::renderToBitmap(int scale) {
  // Lays out first so the picture reflects any pending layout.
  layoutSubtreeIfNeeded();
  // The bitmap is the frame size in points times the scale.
  gfx::Bitmap bitmap = gfx::Bitmap::withPointSize(frame_.size(), scale);
  {
    gfx::Context context(bitmap);
    // Views that are not flipped get a flip over their height so their y-up drawing comes out
    // upright.
    if (!isFlipped()) context.flip(frame_.height);
    displayIn(context);
  }
  return bitmap;
}

gfx::Bitmap NSView::renderToBitmap(int pixelWidth, int pixelHeight, double scale) {
  layoutSubtreeIfNeeded();
  gfx::Bitmap bitmap(pixelWidth, pixelHeight);
  // An empty bitmap, or a non-positive or NaN scale, returns the bitmap undrawn.
  if (bitmap.isEmpty() || !(scale > 0)) return bitmap;
  {
    gfx::Context context(bitmap);
    context.scale(scale, scale);
    if (!isFlipped()) context.flip(frame_.height);
    displayIn(context);
  }
  return bitmap;
}

}  // namespace appkit
