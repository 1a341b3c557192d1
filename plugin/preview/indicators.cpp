/*
 * Implements the canvas overlays: a following view that copies the frame and accumulated rotation
 * of a watched view, a hover outline, and the selection indicator with its border, eight handle
 * squares and optional add-action button. setViewToFollow installs three key-value observations
 * whose callbacks go through followedViewChanged to updateFrame, and the selection indicator's
 * setFrame override relays its subviews after every frame change. setMagnification divides
 * margins, border widths and square sizes by the zoom. With two or more selected views the
 * indicator frames their union instead, records each view's fraction of that box, and on internal
 * frame changes writes scaled, rounded frames back into the views and their models.
 */
#include "plugin/preview/indicators.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/system_colors.h"
#include "plugin/foundation/scope_guard.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/ui_view.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Each registration names the base class and the selector strings the class exposes; performAction
// below handles one of them by name.
RT_DEFINE_CLASS(TDFollowingView, TDDraggableView, "setViewToFollow:", "updateFrame")
RT_DEFINE_CLASS(TDHoverIndicator, TDFollowingView, "setFilled:", "setMagnification:")
RT_DEFINE_CLASS(TDSelectionIndicator, TDFollowingView, "setMultipleSelection:", "setShowResizingPins:",
                "setMagnification:", "setContext:", "updateAddComponentActionButton", "addComponentAction")

namespace {
// Screen-point gap between the marked area and the selection box; kept negated in frameInset and
// divided by the zoom.
constexpr double kMargin = 10;
// Side of each handle square and its distance from the box edges, before division by the zoom.
constexpr double kSquare = 7;
// Side of the add-action button before division by the zoom.
constexpr double kButton = 21;
// Guards every division by magnification: a zero zoom is treated as 1, so a width such as 2 / zoom
// never becomes infinite.
double nonZero(double magnification) { return magnification == 0 ? 1 : magnification; }
}  // namespace

// ---- following ----

TDFollowingView::TDFollowingView(gfx::Rect frame) : TDDraggableView(frame) {
  // A plain following view neither drags nor resizes; the selection indicator turns both back on
  // in its constructor.
  setDraggable(false);
  resizable = false;
}

// Removes the observations so the followed view keeps no callbacks registered for this object.
TDFollowingView::~TDFollowingView() { stopObserving(); }

void TDFollowingView::stopObserving() {
  // Removing an observation that was never made is harmless.
  for (auto token : observations_) appkit::removeObserverForKeyPath(token);
  // Clearing the tokens keeps a later call from removing the same observations twice.
  observations_.clear();
}

void TDFollowingView::setViewToFollow(const std::shared_ptr<appkit::NSView>& view) {
  // Setting the same view again keeps the existing observations; in every case the frame is
  // recomputed at the end.
  if (view != viewToFollow_) {
    stopObserving();
    viewToFollow_ = view;
    if (view) {
      // The callbacks hold only a weak pointer, so an observation never keeps the indicator alive;
      // shared_from_this requires that this object is already owned by a shared_ptr when a view is
      // set.
      std::weak_ptr<TDFollowingView> weak = std::static_pointer_cast<TDFollowingView>(shared_from_this());
      // A change to the rotation-free frame, the frame or the parent each runs
      // followedViewChanged.
      for (const char* key : {"frameIgnoringRotation", "frame", "superview"})
        observations_.push_back(
            appkit::addObserverForKeyPath(view, key, weak, [weak](const rt::ObjectPtr&, const std::string&) {
              if (auto self = weak.lock()) self->followedViewChanged();
            }));
    } else {
      // Letting go of the followed view also drops the root that hitTest uses to pass presses
      // through.
      viewToFollowRoot.reset();
    }
  }
  updateFrame();
}

void TDFollowingView::followedViewChanged() {
  // While the indicator itself is dragged its frame drives the views, so changes reported by them
  // are ignored.
  if (isDragging()) return;
  if (!viewToFollow_) return;
  // A view that left the tree can no longer be tracked, so the indicator lets go of it and hides.
  if (!viewToFollow_->superview()) {
    setViewToFollow(nullptr);
    setHidden(true);
    return;
  }
  // The flag tells updateInternalViewFrame that this change came from the followed view and must
  // not be written back into it; the guard clears it on every exit.
  updatingForViewChange_ = true;
  ScopeGuard lower([this] { updatingForViewChange_ = false; });
  updateFrame();
}

void TDFollowingView::updateFrame() {
  auto followed = viewToFollow_;
  auto parent = followed ? followed->superview() : nullptr;
  // Without a parent there is no coordinate space to convert from, so the current frame stays.
  if (!parent) return;
  gfx::Rect r = frameIgnoringRotation(*followed);
  if (auto mine = superview()) r = mine->convertRect(r, parent.get());
  gfx::Rect b = followed->bounds();
  // dx takes half of any surplus of the converted rect over the bounds, leaving a bounds-sized
  // rect at the same centre, then frameInset widens it. Example: converted width 120, bounds 100,
  // frameInset -10 gives dx 0, so the box is 120 wide, the bounds plus twice the margin.
  double dx = (r.width - b.width) / 2 + frameInset, dy = (r.height - b.height) / 2 + frameInset;
  setFrameIgnoringRotation(*this, {r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy});
  // Rotation is set after the frame and turns the box about its centre, matching the followed view
  // however deeply it is nested.
  setFrameCenterRotation(accumulatedRotation(*followed));
}

// ---- hover ----

TDHoverIndicator::TDHoverIndicator(gfx::Rect frame) : TDFollowingView(frame) {
  auto& theme = *TPUITheme::sharedInstance();
  layer()->borderColor = theme.hoverBorderColor()->CGColor();
  layer()->borderWidth = 2;
  layer()->cornerRadius = 1;
}

void TDHoverIndicator::setMagnification(double magnification) {
  magnification_ = nonZero(magnification);
  // Example: at zoom 4 the border is 0.5 document points, which still shows as 2 screen points.
  layer()->borderWidth = 2 / magnification_;
}

void TDHoverIndicator::setFilled(bool filled) {
  // An unchanged state skips the theme lookup and background change.
  if (filled == filled_) return;
  filled_ = filled;
  setTdBackgroundColor(*this, filled ? TPUITheme::sharedInstance()->hoverFillColor() : appkit::NSColor::clearColor());
}

// ---- selection ----

std::shared_ptr<TDSelectionIndicator> TDSelectionIndicator::selectionIndicator() {
  // The small frame gives the subviews a valid size until a view is followed; setFrame goes
  // through the override so the border and squares are laid out once.
  auto indicator = std::make_shared<TDSelectionIndicator>(gfx::Rect{0, 0, 7, 7});
  indicator->addBorder();
  indicator->addCorners();
  indicator->setFrame(indicator->unrotatedFrame());
  return indicator;
}

TDSelectionIndicator::TDSelectionIndicator(gfx::Rect frame) : TDFollowingView(frame) {
  setDraggable(true);  // the handle of a group drag
  resizable = true;
  // A negative inset grows the box by the margin on every side; setMagnification rescales it.
  frameInset = -kMargin;
  setTdBackgroundColor(*this, appkit::NSColor::clearColor());
}

void TDSelectionIndicator::addBorder() {
  borderView_ = std::make_shared<appkit::NSView>();
  borderView_->setWantsLayer(true);
  borderView_->layer()->borderColor = gfx::Color{144 / 255.0, 144 / 255.0, 144 / 255.0, 0.7};
  addSubview(borderView_);
}

std::shared_ptr<appkit::NSView> TDSelectionIndicator::cornerIndicator() {
  auto square = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kSquare, kSquare});
  square->setWantsLayer(true);
  square->layer()->backgroundColor = gfx::Color{245 / 255.0, 245 / 255.0, 245 / 255.0, 0.95};
  square->layer()->borderColor = appkit::systemGrayColor()->CGColor();
  square->layer()->borderWidth = 1;
  // Squares start hidden until setShowResizingPins shows them.
  square->setHidden(true);
  return square;
}

void TDSelectionIndicator::addCorners() {
  for (int i = 0; i < 8; ++i) {
    auto square = cornerIndicator();
    addSubview(square);
    // Order matters: updateCorners places the squares by their index.
    resizingPins_.push_back(square);
  }
}

void TDSelectionIndicator::setShowResizingPins(bool show) {
  showResizingPins_ = show;
  for (const auto& pin : resizingPins_) pin->setHidden(!show);
}

void TDSelectionIndicator::setMagnification(double magnification) {
  // The inset is stored even when nothing is followed; the next setViewToFollow runs updateFrame,
  // which picks it up.
  magnification_ = nonZero(magnification);
  frameInset = -kMargin / magnification_;
  if (viewToFollow()) {
    updateFrame();
    updateBorderView();
    updateCorners();
    updateAddComponentActionButtonLocation();
  }
}

void TDSelectionIndicator::setFrame(const gfx::Rect& frame) {
  // Every frame change, whether from following, a group union or the user's drag, relays the
  // subviews in the new bounds.
  TDDraggableView::setFrame(frame);
  updateBorderView();
  updateCorners();
  updateAddComponentActionButtonLocation();
}

void TDSelectionIndicator::updateBorderView() {
  if (!borderView_) return;
  // The border sits on the marked area, inset by the margin; a non-negative frameInset gives inset
  // 0. Example: zoom 2 gives frameInset -5, so the border is inset 5 with width 0.5.
  double inset = std::max(-frameInset, 0.0);
  gfx::Rect b = bounds();
  borderView_->setFrame({b.x + inset, b.y + inset, b.width - 2 * inset, b.height - 2 * inset});
  borderView_->layer()->borderWidth = 1 / magnification_;
}

void TDSelectionIndicator::updateCorners() {
  // Does nothing until addCorners has made all eight squares.
  if (resizingPins_.size() != 8) return;
  // Each square is 7/m wide and 7/m from its edges, on the border line.
  const double m = magnification_, side = kSquare / m, edge = side;
  const double w = bounds().width, h = bounds().height;
  for (const auto& pin : resizingPins_) {
    pin->setFrameSize({side, side});
    pin->layer()->borderWidth = 1 / m;
  }
  auto& p = resizingPins_;
  setLeft(*p[0], edge), setTop(*p[0], edge);
  setRight(*p[1], edge), setTop(*p[1], edge);
  setRight(*p[2], edge), setBottom(*p[2], edge);
  setLeft(*p[3], edge), setBottom(*p[3], edge);
  // Middle offsets pass through float precision. Example: a box 107 wide at zoom 1 has side 7, so
  // middleX is 50, centring the square.
  double middleX = static_cast<float>((w - side) / 2), middleY = static_cast<float>((h - side) / 2);
  setLeft(*p[4], middleX), setTop(*p[4], edge);
  setRight(*p[5], edge), setBottom(*p[5], middleY);
  setLeft(*p[6], middleX), setBottom(*p[6], edge);
  setLeft(*p[7], edge), setBottom(*p[7], middleY);
}

void TDSelectionIndicator::updateAddComponentActionButtonLocation() {
  if (!addComponentActionButton_) return;
  // Example: a box 200 high at zoom 1 gives a 21-point button on the right edge, 50 - 7 = 43 above
  // the bottom.
  const double side = kButton / magnification_;
  addComponentActionButton_->setFrameSize({side, side});
  setRight(*addComponentActionButton_, 0);
  setBottom(*addComponentActionButton_, static_cast<float>(bounds().height / 4) - kSquare / magnification_);
}

void TDSelectionIndicator::updateAddComponentActionButton() {
  auto c = context();
  // The button exists only while the context's actions allow adding a component action; it is
  // created once, then only added or removed.
  if (c && c->actions() && c->actions()->canAddComponentAction()) {
    if (!addComponentActionButton_) {
      auto button = std::make_shared<appkit::NSButton>(gfx::Rect{0, 0, kButton, kButton});
      button->setImage(tdImageNamed("timeline_add_action_canvas"));
      button->setBordered(false);
      // With the indicator as target, a click arrives through performAction with the action name
      // set here.
      button->setTarget(shared_from_this());
      button->setAction("addComponentAction");
      addComponentActionButton_ = button;
    }
    // Re-added only when detached from this indicator.
    if (addComponentActionButton_->superview().get() != this) addSubview(addComponentActionButton_);
    updateAddComponentActionButtonLocation();
  } else if (addComponentActionButton_) {
    addComponentActionButton_->removeFromSuperview();
  }
}

bool TDSelectionIndicator::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Any other action name goes to the base class.
  if (action != "addComponentAction") return TDFollowingView::performAction(action, sender);
  addComponentAction();
  return true;
}

void TDSelectionIndicator::addComponentAction() {
  // The button leaves at once; the next updateAddComponentActionButton puts it back if still
  // allowed.
  if (addComponentActionButton_) addComponentActionButton_->removeFromSuperview();
  if (auto c = context(); c && c->actions()) c->actions()->addComponentAction();
}

void TDSelectionIndicator::setMultipleSelection(const std::vector<std::shared_ptr<TDUIView>>& views) {
  multipleSelection_ = views;
  // The last view is followed, so a single selection is tracked normally and an empty list stops
  // following.
  auto last = views.empty() ? nullptr : views.back();
  setViewToFollow(last);
  // For a group, setViewToFollow has already framed the union, so the fractions are taken from
  // that box.
  if (last) updateSelectionFrames();
  updateAddComponentActionButton();
}

// ---- a group of views ----

void TDSelectionIndicator::updateFrame() {
  // A single view is framed by the base class.
  if (!isGroup()) {
    TDFollowingView::updateFrame();
    return;
  }
  auto parent = superview();
  if (!parent) return;
  // While set, updateMultipleSelectionByFrame returns, so the box taken from the views is not
  // written back into them.
  updatingFrameForSelection_ = true;
  ScopeGuard lower([this] { updatingFrameForSelection_ = false; });
  // Starts from an empty range, so the first view sets all four limits.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& view : multipleSelection_) {
    // The converted bounds cover all four corners of a rotated view.
    gfx::Rect r = parent->convertRect(view->bounds(), view.get());
    x0 = std::min(x0, r.minX()), y0 = std::min(y0, r.minY());
    x1 = std::max(x1, r.maxX()), y1 = std::max(y1, r.maxY());
  }
  // A group box is never rotated, even when the followed view is.
  setFrameCenterRotation(0);
  double inset = frameInset;
  // Example: views spanning x 10 to 110 with inset -10 give a box at x 0, 120 wide.
  setFrame({x0 + inset, y0 + inset, x1 - x0 - 2 * inset, y1 - y0 - 2 * inset});
}

gfx::Rect TDSelectionIndicator::selectionFrame() const {
  gfx::Rect f = unrotatedFrame();
  // frameInset is negative, so m is the positive margin. Example: a frame at x 0, 120 wide, with
  // margin 10 gives x 10, 100 wide.
  double m = -frameInset;
  return {f.x + m, f.y + m, f.width - 2 * m, f.height - 2 * m};
}

void TDSelectionIndicator::updateSelectionFrames() {
  // Clearing first means a single selection or a detached indicator leaves no fractions, which
  // turns updateMultipleSelectionByFrame off.
  selectionFramesRatio_.clear();
  auto parent = superview();
  if (!isGroup() || !parent) return;
  gfx::Rect s = selectionFrame();
  for (const auto& view : multipleSelection_) {
    gfx::Rect f = frameIgnoringRotation(*view);
    auto up = view->superview();
    // The box origin is taken into each view's own superview, as views may sit in different
    // containers. Example: origin 50 there, box 200 wide, view at x 100, 50 wide gives x fraction
    // 0.25 and width fraction 0.25.
    gfx::Point o = up ? up->convertPoint(s.origin(), parent.get()) : s.origin();
    selectionFramesRatio_.push_back(
        {(f.x - o.x) / s.width, (f.y - o.y) / s.height, f.width / s.width, f.height / s.height});
  }
}

void TDSelectionIndicator::updateInternalViewFrame() {
  TDFollowingView::updateInternalViewFrame();
  auto c = context();
  // Changes caused by the followed view or by applying an undo are not fed back into the views.
  if (updatingForViewChange() || (c && c->isApplyingUndo)) return;
  updateMultipleSelectionByFrame();
}

void TDSelectionIndicator::updateMultipleSelectionByFrame() {
  auto parent = superview();
  // Runs only when fractions were recorded for exactly as many views as are selected now.
  if (!isGroup() || selectionFramesRatio_.size() != multipleSelection_.size() || updatingFrameForSelection_ || !parent)
    return;
  gfx::Rect s = selectionFrame();
  // Frames are rounded to whole points through float precision.
  auto round = [](double v) { return static_cast<double>(std::round(static_cast<float>(v))); };
  for (std::size_t i = 0; i < multipleSelection_.size(); ++i) {
    const auto& view = multipleSelection_[i];
    const gfx::Rect& k = selectionFramesRatio_[i];
    auto up = view->superview();
    gfx::Point o = up ? up->convertPoint(s.origin(), parent.get()) : s.origin();
    // Example, continuing the fractions above: a box now 400 wide at origin 50 puts the view at x
    // 150, 100 wide.
    gfx::Rect f{round(o.x + k.x * s.width), round(o.y + k.y * s.height), round(k.width * s.width),
                round(k.height * s.height)};
    // A NaN result, as from fractions recorded against a zero-sized box, leaves that view
    // unchanged.
    if (std::isnan(f.x) || std::isnan(f.y) || std::isnan(f.width) || std::isnan(f.height)) continue;
    setFrameIgnoringRotation(*view, f);
    // Each view's model is updated after the frame, then its subviews' constraints are reapplied.
    view->updateModelFrameAndPostNotification(false);
    view->applyModelConstraintsForSubviews();
  }
}

void TDSelectionIndicator::viewDidBeginDragging() {
  TDFollowingView::viewDidBeginDragging();
  // Fractions are retaken at drag start so they match the box as it is now.
  if (isGroup()) updateSelectionFrames();
}

void TDSelectionIndicator::viewDidEndDragging(bool dragged) {
  TDFollowingView::viewDidEndDragging(dragged);
  // A press without movement posts nothing and keeps the box.
  if (!dragged) return;
  // After a real drag each model posts an update, then the box is refit to the views' rounded
  // frames and the fractions retaken from it.
  for (const auto& view : multipleSelection_)
    if (view->representedModel()) view->representedModel()->postUpdateNotification();
  updateFrame();
  updateSelectionFrames();
}

// ---- presses ----

std::shared_ptr<appkit::NSView> TDSelectionIndicator::hitTest(gfx::Point point) {
  // shouldIgnoreHitTest lets mouseDown look through the box at the views below.
  if (shouldIgnoreHitTest || isHidden()) return nullptr;
  auto base = TDFollowingView::hitTest(point);
  // The add-action button takes presses even outside the frame.
  if (base && base == addComponentActionButton_) return base;
  if (!frame().contains(point)) return nullptr;
  // A group box takes every press inside it, so it is dragged as a whole.
  if (isGroup()) return std::static_pointer_cast<appkit::NSView>(shared_from_this());
  // For one view, a press on a square goes to the followed view; a press on the margin or border
  // goes to it only outside the root's bounds, and inside them falls through.
  if (!base || base == borderView_) {
    if (!viewToFollowRoot) return nullptr;
    auto parent = superview();
    gfx::Point inRoot = parent ? viewToFollowRoot->convertPoint(point, parent.get()) : point;
    // The marked area passes presses on to the views below it.
    if (viewToFollowRoot->bounds().contains(inRoot)) return nullptr;
  }
  return viewToFollow();
}

void TDSelectionIndicator::mouseDown(appkit::NSEvent& event) {
  TDFollowingView::mouseDown(event);
  // The base class handles the press first; only shift-presses on a group go further.
  if (!(event.modifierFlags() & appkit::NSEventModifierFlagShift) || !isGroup()) return;
  auto parent = superview();
  if (!parent) return;
  auto outer = parent->superview();
  // The window point is converted into the parent's superview, the space the parent's hitTest
  // takes its point in.
  gfx::Point p = outer ? outer->convertPoint(event.locationInWindow(), nullptr) : event.locationInWindow();
  // The box hides from hit testing only for this lookup; the guard restores the flag on every
  // exit.
  shouldIgnoreHitTest = true;
  std::shared_ptr<appkit::NSView> found;
  {
    ScopeGuard restore([this] { shouldIgnoreHitTest = false; });
    found = parent->hitTest(p);
  }
  // Shift-click through the box adds or removes the view under it.
  auto view = std::dynamic_pointer_cast<TDDraggableView>(found);
  // Results that are not draggable views, or not draggable, are ignored.
  if (!view || !view->draggable()) return;
  auto d = view->delegate();
  // A delegate answering uiViewDidClick: gets the press as a click on the view below.
  if (d && view->delegateAnswers("uiViewDidClick:")) d->uiViewDidClick(*view);
}

}  // namespace zelto
