/*
 * Turns one press, its drags and its release into a click, a double-click, a move or a resize of a
 * TDDraggableView. mouseDown records the press state: handle, size, centre, ratio, snap lines and
 * time. Each mouseDragged then turns the pointer delta into a new origin and size through a
 * per-handle factor table, clamps them, and applies them through
 * updateConstraintsIfRequiredAndSetOrigin, either to layout constraints or to the frame. It then
 * hands on to snapping and re-parenting. mouseUp rounds the frame to whole points, performs any
 * drop and reports the outcome. While a press lasts, a local flags-changed monitor makes the next
 * drag step read the modifiers again. Cursor rectangles are rebuilt on the next run-loop turn
 * after each drag begins or ends.
 */
#include "plugin/preview/draggable_view.h"

#include <cmath>
#include <map>

#include "platform/appkit/cursor.h"
#include "platform/appkit/image_cursor.h"
#include "platform/appkit/view_animator.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TDDraggableView, appkit::NSView, "mouseDown:", "mouseDragged:", "mouseUp:", "rightMouseUp:",
                "cornerHitTest:", "applyFrameChanges:", "draggableViewHitTest:", "stickyXsForDraggableView:",
                "stickyYsForDraggableView:", "updateInternalViewFrame", "setSelected:")

using appkit::NSEvent;
using appkit::NSEventModifierFlagCommand;
using appkit::NSEventModifierFlagOption;
using appkit::NSEventModifierFlagShift;

namespace {

// Side in points of each resize handle and corner cursor rectangle. widthDragPixles and
// heightDragPixles shrink the reach to half the side for views under 20 points.
constexpr double kHandle = 10;

// A diagonal double arrow, 16 × 16 points: from the top-left to the
// bottom-right corner, or from the bottom-left to the top-right one.
std::shared_ptr<appkit::NSCursor> resizeCursorNamed(const std::string& name) {
  // One cursor per name, kept for the life of the process. The map is never freed, so it stays
  // usable during static destruction. operator[] inserts an empty entry for a new name, and the
  // code below fills it.
  static auto* cursors = new std::map<std::string, std::shared_ptr<appkit::NSCursor>>;
  auto& cursor = (*cursors)[name];
  if (cursor) return cursor;
  // Any name but this one gets the rising arrow.
  bool falling = name == "mouseResizeRightBottom";
  auto image = appkit::NSImage::imageWithSize({16, 16}, [falling](gfx::Size points, int scale) {
    gfx::Bitmap bitmap = gfx::Bitmap::withPointSize(points, scale);
    gfx::Context c(bitmap);
    c.flip(points.height);  // drawn with y down, as images are read
    // In the flipped space, the falling line runs from (2,2) at the top-left to (14,14) at the
    // bottom-right. The rising one runs from (2,14) to (14,2).
    gfx::Point a = falling ? gfx::Point{2, 2} : gfx::Point{2, 14};
    gfx::Point b = falling ? gfx::Point{14, 14} : gfx::Point{14, 2};
    double sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
    c.setStrokeColor(gfx::Color{0, 0, 0, 1});
    c.setLineWidth(1.5);
    c.strokeLine(a, b);
    c.setFillColor(gfx::Color{0, 0, 0, 1});
    // Each head is a right triangle whose 5-point legs run along the axes back toward the line.
    // For the falling arrow, tip (2,2) gives (7,2) and (2,7), and tip (14,14) gives (9,14) and
    // (14,9).
    for (auto [tip, dx, dy] : {std::tuple{a, sx, sy}, std::tuple{b, -sx, -sy}}) {
      c.moveTo(tip);
      c.lineTo({tip.x + 5 * dx, tip.y});
      c.lineTo({tip.x, tip.y + 5 * dy});
      c.closePath();
      c.fillPath();
    }
    return bitmap;
  });
  // The hotspot is the centre of the 16 × 16 image.
  cursor = std::make_shared<appkit::NSImageCursor>(image, gfx::Point{8, 8});
  return cursor;
}

// An exact comparison with the sentinel; any other value, however large, is a real bound.
bool isNoLimit(double bound) { return bound == TDDraggableView::kNoLimit; }

}  // namespace

// This file only uses differences of this value (click timing), so the shift of epoch never
// changes them.
double absoluteTimeNow() { return ns::Clock::now() - kTimeIntervalSince1970; }

TDDraggableView::TDDraggableView(gfx::Rect frame) : NSView(frame) {
  setWantsLayer(true);
  // Qualified: during construction a subclass override would not be reached anyway.
  TDDraggableView::fillDefaultValues();
}

TDDraggableView::~TDDraggableView() {
  // A press that never got its release leaves the monitor installed; it is removed here so it does
  // not outlive the view.
  if (eventListener_) appkit::NSEventMonitor::removeMonitor(eventListener_);
}

// Resets configuration, selection and tracking to their defaults. Views made in code and views
// loaded from a nib both come here. Selection is cleared directly, without a cursor-rect rebuild.
void TDDraggableView::fillDefaultValues() {
  draggable_ = true;
  draggableX = draggableY = false;
  resizable = true;
  resizableWidth = resizableHeight = false;
  minWidth = minHeight = 1;
  minX = minY = maxX = maxY = kNoLimit;
  canContainViews = true;
  allowDragToChangeSuperview = false;
  selected_ = false;
  shouldTrackMouse_ = false;
  hideOnHitTest = false;
}

void TDDraggableView::awakeFromNib() {
  setWantsLayer(true);
  fillDefaultValues();
}

// The cursor rectangles depend on draggable().
void TDDraggableView::setDraggable(bool on) {
  draggable_ = on;
  resetCursorRects();
}

void TDDraggableView::setSelected(bool selected) {
  // Unchanged selection skips the cursor-rect rebuild.
  if (selected_ == selected) return;
  selected_ = selected;
  resetCursorRects();
}

void TDDraggableView::setShouldTrackMouse(bool on) {
  shouldTrackMouse_ = on;
  updateTrackingArea();  // at once rather than at the next cursor reset
}

void TDDraggableView::setInternalView(const std::shared_ptr<appkit::NSView>& view) {
  // The previous internal view leaves the tree even when the new one is null.
  if (internalView_) internalView_->removeFromSuperview();
  internalView_ = view;
  if (!view) return;
  // The frame is set to the bounds before the view is added, so it never shows at its old size.
  updateInternalViewFrame();
  addSubview(view);
}

void TDDraggableView::setDelegate(const std::shared_ptr<TDDraggableViewDelegate>& delegate) {
  delegate_ = delegate;
  // Cached because updateConstraintsIfRequiredAndSetOrigin runs on every drag step. It is
  // refreshed only when a delegate is set.
  delegateRespondsToMoveUpdates_ = delegateAnswers("uiViewDraggingMoved:");
}

bool TDDraggableView::delegateAnswers(const char* selector) const {
  auto d = delegate();
  // With no live delegate, nothing answers.
  if (!d) return false;
  if (auto* object = dynamic_cast<rt::Object*>(d.get())) return object->respondsToSelector(selector);
  return true;
}

TDDraggableViewStickyDelegate* TDDraggableView::stickyDelegate() const {
  if (auto d = stickyDelegate_.lock()) return d.get();
  // Only the container may answer without being stored: it outlives the drag.
  return containerView().get();
}

std::shared_ptr<TDDraggableView> TDDraggableView::containerView() const {
  return std::dynamic_pointer_cast<TDDraggableView>(superview());
}

std::shared_ptr<TDDraggableView> TDDraggableView::rootContainerView() const {
  // shared_from_this is const inside a const method, hence the const cast. The loop climbs while
  // the superview is draggable, so a view with no container returns itself.
  auto view = std::const_pointer_cast<TDDraggableView>(
      std::static_pointer_cast<const TDDraggableView>(shared_from_this()));
  while (auto up = view->containerView()) view = up;
  return view;
}

double TDDraggableView::widthDragPixles() const {
  double w = unrotatedFrame().width;
  // Handle reach: 10 points, or half the side below 20. A view 12 wide gets 6, so its left and
  // right reaches meet in the middle.
  return w >= 2 * kHandle ? kHandle : w / 2;
}

double TDDraggableView::heightDragPixles() const {
  double h = unrotatedFrame().height;
  return h >= 2 * kHandle ? kHandle : h / 2;
}

std::int32_t TDDraggableView::cornerHitTest(gfx::Point p) const {
  double W = bounds().width, H = bounds().height, w = widthDragPixles(), h = heightDragPixles();
  double x = p.x, y = p.y;
  // Corners are tested before edges, and the top-right first, so where reaches overlap on a small
  // view the earlier code wins. With 100 × 100 and a reach of 10, (95,95) is the top-right corner.
  if (w > W - x && h > H - y) return kTDCornerTopRight;
  if (w > W - x && h > y) return kTDCornerBottomRight;
  if (w > x && h > H - y) return kTDCornerTopLeft;
  if (w > x && h > y) return kTDCornerBottomLeft;
  // Edge handles are only a reach-wide strip centred on each side. With W = 100 and w = 10 that
  // strip is 45…55, so (50,3) is the bottom edge but (30,3) is nothing.
  double mx = static_cast<float>((W - w) / 2), my = static_cast<float>((H - h) / 2);
  bool inMiddleX = mx <= x && x <= mx + w, inMiddleY = my <= y && y <= my + h;
  if (inMiddleX && h > y) return kTDEdgeBottom;
  if (w > x && inMiddleY) return kTDEdgeLeft;
  if (inMiddleX && h > H - y) return kTDEdgeTop;
  if (w > W - x && inMiddleY) return kTDEdgeRight;
  return kTDNoCorner;
}

bool TDDraggableView::clickedRecently() const {
  double elapsed = absoluteTimeNow() - mouseDownTime_;
  // Between 20 ms and 250 ms since the stored press time.
  return elapsed > 0.02 && elapsed < 0.25;
}

gfx::Point TDDraggableView::locationInSuperview(const NSEvent& event) const {
  auto parent = superview();
  // A null view converts from window coordinates. With no superview, the window location is used
  // as is.
  return parent ? parent->convertPoint(event.locationInWindow(), nullptr) : event.locationInWindow();
}

// ---- the press ----

void TDDraggableView::mouseDown(NSEvent& event) {
  gfx::Point inSuperview = locationInSuperview(event);
  // The second click of a double-click goes to the draggable subview under the point. That subview
  // also gets this press's drags and its release through childClickProxy_.
  if (event.clickCount() == 2 && clickedRecently()) {
    auto hit = std::dynamic_pointer_cast<TDDraggableView>(hitTest(inSuperview));
    if (hit && hit.get() != this) {
      childClickProxy_ = hit;
      hit->mouseDown(event);
      return;
    }
  }
  // The monitor lives from this press to its release.
  createKeyboardListener();
  pressed_ = true;
  didDrag_ = updatedShiftAndCommandState_ = draggingOnlyX_ = draggingOnlyY_ = false;
  lastDragLocation_ = inSuperview;
  gfx::Rect f = unrotatedFrame();
  // Starts as a resize, and is cleared below unless a resizable view was pressed on a handle.
  isResizeDrag_ = true;
  sizeBeforeResize_ = f.size();
  // Rounded down; Option and Shift centring return to this point.
  centerBeforeResize_ = {std::floor(f.midX()), std::floor(f.midY())};
  resizeCorner_ = cornerHitTest(convertPoint(event.locationInWindow(), nullptr));
  if ((isResizable() || resizableWidth || resizableHeight) && resizeCorner_ != kTDNoCorner) {
    // A 200 × 100 frame gives 2. A zero side keeps the ratio of an earlier press.
    if (f.width > 0 && f.height > 0) ratioWidthHeight_ = static_cast<float>(f.width / f.height);
  } else {
    isResizeDrag_ = false;
  }
  // Snap lines are fetched once per press, not per drag step.
  if (auto* sticky = stickyDelegate()) {
    stickyXsForDrag_ = sticky->stickyXsForDraggableView(*this);
    stickyYsForDrag_ = sticky->stickyYsForDraggableView(*this);
  } else {
    stickyXsForDrag_.clear();
    stickyYsForDrag_.clear();
  }
  ignoredDragAroundStickyPoint_ = {0, 0};
  viewDidBeginDragging();
  auto d = delegate();
  // clickedRecently still measures from the previous press, because the time is stored only at the
  // end. A double-click report replaces the begin-dragging report.
  if (d && clickedRecently() && delegateAnswers("uiViewDidDoubleClick:"))
    d->uiViewDidDoubleClick(*this);
  else if (d && delegateAnswers("uiViewDidBeginDragging:"))
    d->uiViewDidBeginDragging(*this);
  mouseDownTime_ = absoluteTimeNow();
}

void TDDraggableView::mouseDragged(NSEvent& event) {
  if (auto proxy = childClickProxy_.lock()) {
    proxy->mouseDragged(event);
    return;
  }
  // pressed_ is false when the press went to a proxy or was never taken by this view.
  if (!pressed_ || !movesInSomeAxis()) return;
  gfx::Point p = locationInSuperview(event);
  // Delta since the last applied step, plus ignoredDragAroundStickyPoint_, which is zeroed at each
  // press.
  gfx::Point d{p.x - lastDragLocation_.x + ignoredDragAroundStickyPoint_.x,
               p.y - lastDragLocation_.y + ignoredDragAroundStickyPoint_.y};
  if (!didDrag_) {
    // Dead zone: in the first 150 ms, moves under 4 points on both axes are dropped.
    // lastDragLocation_ is not updated, so the delta keeps growing until it passes.
    bool early = absoluteTimeNow() - mouseDownTime_ < 0.15;
    if (early && std::max(std::abs(d.x), std::abs(d.y)) < 4) return;
    didDrag_ = true;
  }
  gfx::Rect f = unrotatedFrame();
  int corner = resizeCorner_;
  // Left handles may not carry x below minX. With f.x = 50 and minX = 40, d.x is at least -10.
  if (!isNoLimit(minX) && isResizeDrag_ &&
      (corner == kTDCornerTopLeft || corner == kTDCornerBottomLeft || corner == kTDEdgeLeft))
    d.x = std::max(d.x, minX - f.x);
  auto flags = event.modifierFlags();
  // The modifiers are read on the first step and again after each flags change, since the monitor
  // clears this flag.
  if (!updatedShiftAndCommandState_) {
    updatedShiftAndCommandState_ = true;
    shouldIgnoreStickyPoints_ = flags & NSEventModifierFlagCommand;
    // Shift on a move locks to whichever axis the first step moved more.
    if ((flags & NSEventModifierFlagShift) && !isResizeDrag_) {
      draggingOnlyX_ = std::abs(d.x) > std::abs(d.y);
      draggingOnlyY_ = !draggingOnlyX_;
    }
  }
  double dx = d.x, dy = d.y;
  // Edge handles and axis locks zero the other component of the delta.
  if (corner == kTDEdgeLeft || corner == kTDEdgeRight || draggingOnlyX_)
    dy = 0;
  else if (corner == kTDEdgeTop || corner == kTDEdgeBottom || draggingOnlyY_)
    dx = 0;

  struct Factors {
    double sx, sy, ox, oy;
  };
  // sx and sy give the sign with which a delta grows the size. ox and oy say whether the origin
  // moves by that growth. For the top-left corner {-1,1,1,0}, dx = -10 and dy = 5 give a 10-wider,
  // 5-taller frame with x moved by -10 and the bottom edge fixed, since y points up.
  static constexpr Factors kByHandle[] = {
      {-1, 1, 1, 0}, {1, 1, 0, 0}, {-1, -1, 1, 1}, {1, -1, 0, 1},  // corners 0-3
      {-1, -1, 1, 1}, {1, -1, 0, 1}, {1, 1, 0, 0}, {1, -1, 0, 1},  // edges 4-7
  };
  // Moves and missed handles get factors that leave the size unchanged.
  Factors k = isResizeDrag_ && corner >= 0 && corner < kTDNoCorner ? kByHandle[corner] : Factors{0, 0, 1, 1};
  double dW = static_cast<float>(k.sx * dx), dH = static_cast<float>(k.sy * dy);
  float r = ratioWidthHeight_;
  // Shift keeps the press-time ratio, deriving the smaller change. For r = 2, 200 × 100 and dW =
  // 40, dH becomes 240 / 2 - 100 = 20.
  if ((flags & NSEventModifierFlagShift) && isResizeDrag_ && r > 0) {
    if (std::abs(dW) > std::abs(dH))
      dH = static_cast<float>(static_cast<float>(f.width + dW) / r - static_cast<float>(f.height));
    else
      dW = static_cast<float>(r * static_cast<float>(f.height + dH) - static_cast<float>(f.width));
  }
  gfx::Point origin = f.origin();
  gfx::Size size = f.size();
  gfx::Rect changes;
  if (isResizeDrag_) {
    size = {f.width + dW, f.height + dH};
    origin = {f.x + k.sx * k.ox * dW, f.y + k.sy * k.oy * dH};
    changes = {k.sx * k.ox * dW, k.sy * k.oy * dH, dW, dH};
    // Below the minimum, the moving edge is pushed back so the fixed edge stays put. For a left
    // handle, width 20 at x = 50 and dW = -25 give x 75 and width -5. The clamp then makes x 69
    // and width 1, so the right edge stays at 70.
    if (size.width < minWidth) {
      origin.x -= k.ox * (minWidth - size.width);
      size.width = minWidth;
    }
    if (size.height < minHeight) {
      origin.y -= k.oy * (minHeight - size.height);
      size.height = minHeight;
    }
    // These read the modifiers as they are now, not as they were in this event.
    size = applyRatioIfRequired(size);
    origin = applyCenterIfRequired(origin, size);
  } else {
    origin = {f.x + dx, f.y + dy};
    changes = {dx, dy, 0, 0};
  }
  // Limits first, then snapping, then the internal view follows the new bounds.
  updateConstraintsIfRequiredAndSetOrigin(origin, size);
  considerStickyPointsAndUpdateSize(size, origin, {dx, dy});
  updateInternalViewFrame();
  lastDragLocation_ = p;
  updateSuperviewIfRequiredWhileDragging(false);
  // changes carries the requested deltas, before limits, minimums and snapping.
  if (auto del = delegate(); del && delegateAnswers("uiViewDidDragToChangeFrame:changes:"))
    del->uiViewDidDragToChangeFrame(*this, changes);
}

void TDDraggableView::mouseUp(NSEvent& event) {
  if (auto proxy = childClickProxy_.lock()) {
    // Cleared before forwarding, so the next press starts without a proxy.
    childClickProxy_.reset();
    proxy->mouseUp(event);
    return;
  }
  pressed_ = false;
  removeKeyboardListener();
  if (movesInSomeAxis()) {
    gfx::Rect f = unrotatedFrame();
    // Rounds half up in float: 10.5 becomes 11 and -10.5 becomes -10.
    auto round = [](double v) { return static_cast<double>(std::floor(static_cast<float>(v) + 0.5f)); };
    updateConstraintsIfRequiredAndSetOrigin({round(f.x), round(f.y)}, {round(f.width), round(f.height)});
    updateInternalViewFrame();
    // true: this call performs the drop.
    updateSuperviewIfRequiredWhileDragging(true);
  }
  bool dragged = didDrag_;
  viewDidEndDragging(dragged);
  // An unmoved press counts as a click. A delegate without uiViewDidClick gets
  // uiViewDidEndDragging instead.
  if (!dragged) viewDidClick();
  auto d = delegate();
  if (!d) return;
  if (dragged) {
    if (delegateAnswers("uiViewDidEndDragging:")) d->uiViewDidEndDragging(*this);
  } else if (delegateAnswers("uiViewDidClick:")) {
    d->uiViewDidClick(*this);
  } else if (delegateAnswers("uiViewDidEndDragging:")) {
    d->uiViewDidEndDragging(*this);
  }
}

void TDDraggableView::rightMouseUp(NSEvent& event) {
  // Reported only when released inside the view's own bounds.
  if (!bounds().contains(convertPoint(event.locationInWindow(), nullptr))) return;
  if (auto d = delegate(); d && delegateAnswers("uiViewDidRightClick:")) d->uiViewDidRightClick(*this);
}

// ---- frames ----

void TDDraggableView::updateConstraintsIfRequiredAndSetOrigin(gfx::Point origin, gfx::Size size) {
  gfx::Rect f = unrotatedFrame();
  double x = f.x, y = f.y;
  // An axis changes only if the view is draggable or that axis is. The result is then clamped to
  // the set bounds: with minX 0 and maxX 100, x = -5 becomes 0.
  bool moves = draggable();
  if (moves || draggableX) {
    x = origin.x;
    if (!isNoLimit(minX)) x = std::max(x, minX);
    if (!isNoLimit(maxX)) x = std::min(x, maxX);
  }
  if (moves || draggableY) {
    y = origin.y;
    if (!isNoLimit(minY)) y = std::max(y, minY);
    if (!isNoLimit(maxY)) y = std::min(y, maxY);
  }
  bool sizes = isResizable();
  double w = sizes || resizableWidth ? size.width : f.width;
  double h = sizes || resizableHeight ? size.height : f.height;
  bool sizeChanged = w != f.width || h != f.height;
  // Views laid out by constraints move through their constants, with the bottom one required and
  // the others optional. Other views get a new frame.
  if (bottomConstraint) {
    bottomConstraint->setConstant(y);
    if (leftConstraint) leftConstraint->setConstant(x);
    if (widthConstraint) widthConstraint->setConstant(w);
    if (heightConstraint) heightConstraint->setConstant(h);
  } else {
    setFrame({x, y, w, h});
  }
  if (sizeChanged) viewDidChangeSize();
  // Reported on every call, even when nothing changed.
  if (delegateRespondsToMoveUpdates_)
    if (auto d = delegate()) d->uiViewDraggingMoved(*this);
}

bool TDDraggableView::shouldPreserveRatioOnResize() const {
  // The global modifier state now, not the event's.
  return NSEvent::modifierFlagsNow() & NSEventModifierFlagShift;
}

// The axis that changed more against the current frame leads, and the other follows the press-time
// ratio. From 200 × 100, a proposed 260 × 110 gives 260 × 130.
gfx::Size TDDraggableView::applyRatioIfRequired(gfx::Size size) const {
  if (!shouldPreserveRatioOnResize()) return size;
  gfx::Size now = unrotatedFrame().size(), before = sizeBeforeResize_;
  // A view pressed while 0 wide or high has no ratio to keep.
  if (before.width == 0 || before.height == 0) return size;
  if (std::abs(static_cast<float>(now.width - size.width)) > std::abs(static_cast<float>(now.height - size.height)))
    return {size.width, before.height * size.width / before.width};
  return {before.width * size.height / before.height, size.height};
}

gfx::Point TDDraggableView::applyCenterIfRequired(gfx::Point origin, gfx::Size size) const {
  auto flags = NSEvent::modifierFlagsNow();
  double cx = centerBeforeResize_.x, cy = centerBeforeResize_.y;
  // Option centres on the press centre on both axes. With centre x 100 and width 60, x is 70.
  // Shift centres only the axis across an edge handle.
  if (flags & NSEventModifierFlagOption) return {cx - std::round(size.width / 2), cy - std::round(size.height / 2)};
  if (flags & NSEventModifierFlagShift) {
    if (resizeCorner_ == kTDEdgeTop || resizeCorner_ == kTDEdgeBottom) origin.x = cx - std::round(size.width / 2);
    if (resizeCorner_ == kTDEdgeLeft || resizeCorner_ == kTDEdgeRight) origin.y = cy - std::round(size.height / 2);
  }
  return origin;
}

// Applies a delta from outside a drag: minimum sizes, ratio, centring, limits and re-parenting
// apply, but snapping does not.
void TDDraggableView::applyFrameChanges(const gfx::Rect& changes) {
  gfx::Rect f = unrotatedFrame();
  gfx::Size size{std::max(f.width + changes.width, minWidth), std::max(f.height + changes.height, minHeight)};
  gfx::Point origin{f.x + changes.x, f.y + changes.y};
  size = applyRatioIfRequired(size);
  origin = applyCenterIfRequired(origin, size);
  updateConstraintsIfRequiredAndSetOrigin(origin, size);
  updateInternalViewFrame();
  updateSuperviewIfRequiredWhileDragging(false);
}

void TDDraggableView::setFrame(const gfx::Rect& frame) {
  tpProtect("-[TDDraggableView setFrame:]", [&] {
    // NaN parts become 1 so the view never gets a NaN frame.
    auto fix = [](double v) { return std::isnan(v) ? 1.0 : v; };
    gfx::Rect clean{fix(frame.x), fix(frame.y), fix(frame.width), fix(frame.height)};
    gfx::Size old = unrotatedFrame().size();
    NSView::setFrame(clean);
    resetCursorRects();
    // The internal view is refitted only when the rounded size changes.
    if (std::round(old.width) != std::round(clean.width) || std::round(old.height) != std::round(clean.height))
      updateInternalViewFrame();
  });
}

void TDDraggableView::updateInternalViewFrame() { updateInternalViewFrame(false); }

void TDDraggableView::updateInternalViewFrame(bool animated) {
  if (!internalView_) return;
  if (animated)
    appkit::NSAnimator::animatorFor(internalView_)->setFrame(bounds());
  else
    internalView_->setFrame(bounds());
}

// ---- hit testing, hover and cursors ----

std::shared_ptr<TDDraggableView> TDDraggableView::draggableViewHitTest(gfx::Point point) {
  // Finds the nearest draggable view at or above the hit view. Failing that, it returns this view
  // when the point lies in its frame, and null otherwise.
  for (auto v = hitTest(point); v; v = v->superview())
    if (auto draggable = std::dynamic_pointer_cast<TDDraggableView>(v)) return draggable;
  return unrotatedFrame().contains(point) ? selfPtr() : nullptr;
}

std::shared_ptr<appkit::NSView> TDDraggableView::hitTest(gfx::Point point) {
  // Hides this view and its subviews from clicks.
  if (hideOnHitTest) return nullptr;
  gfx::Rect f = unrotatedFrame();
  // A selected view claims its handle areas before its subviews can. The point is moved into its
  // own space by taking off the frame origin.
  if (selected_ && f.contains(point) && cornerHitTest({point.x - f.x, point.y - f.y}) != kTDNoCorner)
    return selfPtr();
  return NSView::hitTest(point);
}

void TDDraggableView::updateTrackingArea() {
  // Rebuilt for the current bounds on each cursor reset, so a resized view tracks its new area.
  if (trackingArea_) removeTrackingArea(trackingArea_);
  trackingArea_.reset();
  if (!shouldTrackMouse_) return;
  trackingArea_ = std::make_shared<appkit::NSTrackingArea>(
      bounds(),
      appkit::NSTrackingMouseEnteredAndExited | appkit::NSTrackingMouseMoved | appkit::NSTrackingActiveInKeyWindow |
          appkit::NSTrackingActiveInActiveApp,
      selfPtr());
  addTrackingArea(trackingArea_);
}

gfx::Rect TDDraggableView::cornerRectForTop(bool top, bool left) const {
  gfx::Rect b = bounds();
  // Handle squares in the view's own space. Because y points up, the top squares start at height -
  // 10.
  return {left ? 0 : b.width - kHandle, top ? b.height - kHandle : 0, kHandle, kHandle};
}

void TDDraggableView::resetCursorRects() {
  discardCursorRects();
  if (weak_from_this().expired()) return;  // still being made
  updateTrackingArea();
  // Cursor rectangles exist only during a move drag. A selected view gets the closed hand in the
  // area inside its handles and diagonal arrows on its corners.
  if (!(draggable() && isDragging_ && !isResizeDrag_)) return;
  gfx::Rect b = bounds();
  if (selected_) b = {b.x + kHandle, b.y + kHandle, b.width - 2 * kHandle, b.height - 2 * kHandle};
  addCursorRect(b, appkit::NSCursor::closedHandCursor());
  if (!selected_) return;
  // The falling arrow goes on the top-left and bottom-right corners, and the rising arrow on the
  // other two.
  auto falling = resizeCursorNamed("mouseResizeRightBottom"), rising = resizeCursorNamed("mouseResizeRightTop");
  addCursorRect(cornerRectForTop(true, true), falling);
  addCursorRect(cornerRectForTop(false, false), falling);
  addCursorRect(cornerRectForTop(true, false), rising);
  addCursorRect(cornerRectForTop(false, true), rising);
}

void TDDraggableView::resetCursorRectsOnNextTurn() {
  std::weak_ptr<TDDraggableView> weak = selfPtr();
  // Deferred to the next run-loop turn. The weak capture skips a view freed meanwhile.
  ns::RunLoop::main().async([weak] {
    if (auto self = weak.lock()) self->resetCursorRects();
  });
}

void TDDraggableView::updateDraggingCursor() {
  // During a resize the cursor is left as it is.
  if (isResizeDrag_) return;
  (isDragging_ ? appkit::NSCursor::closedHandCursor() : appkit::NSCursor::arrowCursor())->set();
}

// Entering is reported as a hover, like a move.
void TDDraggableView::mouseEntered(NSEvent& event) { mouseMoved(event); }

void TDDraggableView::mouseMoved(NSEvent& event) {
  auto d = delegate();
  if (!d || !delegateAnswers("uiView:mouseDidBeginHovering:event:")) return;
  d->uiViewMouseDidBeginHovering(*this, draggableViewHitTest(locationInSuperview(event)), event);
}

void TDDraggableView::mouseExited(NSEvent&) {
  if (auto d = delegate(); d && delegateAnswers("uiViewMouseDidEndHovering:")) d->uiViewMouseDidEndHovering(*this);
}

// ---- the modifier monitor ----

void TDDraggableView::createKeyboardListener() {
  // One monitor at a time.
  if (eventListener_) return;
  std::weak_ptr<TDDraggableView> weak = selfPtr();
  eventListener_ = appkit::NSEventMonitor::addLocalMonitorForEventsMatchingMask(
      appkit::NSEventMaskFlagsChanged, [weak](const std::shared_ptr<NSEvent>& event) {
        if (auto self = weak.lock()) {
          // Makes the next drag step read the modifiers again. Releasing Shift ends the axis lock.
          self->updatedShiftAndCommandState_ = false;
          if (!(event->modifierFlags() & NSEventModifierFlagShift)) self->draggingOnlyX_ = self->draggingOnlyY_ = false;
        }
        // Returned unchanged, so the event still reaches its target.
        return event;
      });
}

void TDDraggableView::removeKeyboardListener() {
  if (!eventListener_) return;
  appkit::NSEventMonitor::removeMonitor(eventListener_);
  // 0 means no monitor, as hasModifierMonitor reads it.
  eventListener_ = 0;
}

// ---- hooks ----

void TDDraggableView::viewDidBeginDragging() {
  isDragging_ = true;
  updateDraggingCursor();
  // The container at the start of this press, for the drop logic.
  containerBeforeDragged_ = containerView();
  resetCursorRectsOnNextTurn();
}

// The flag is unused here and left for subclasses.
void TDDraggableView::viewDidEndDragging(bool) {
  isDragging_ = false;
  updateDraggingCursor();
  resetCursorRectsOnNextTurn();
}

}  // namespace zelto
