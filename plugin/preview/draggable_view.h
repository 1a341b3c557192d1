#pragma once
// TDDraggableView: the base of every editor view the user presses, moves or
// resizes. One press becomes a click, a double-click, a move or a resize
// from one of eight handles; the result stays inside the configured limits;
// Shift locks the axis or keeps the aspect ratio, Option keeps the centre,
// Command turns snapping off. Every step is reported to a weak delegate.
//
// Coordinates are unflipped (y up) and a frame is in the superview's space.
// Every hit test here takes a point in the superview's space, as the kit's
// own `hitTest` does, whatever the view's origin.
//
// Delegate operations are optional: a delegate that is a runtime object
// answers those its class lists; any other delegate answers them all.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/constraint.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_monitor.h"
#include "platform/appkit/view.h"

namespace zelto {

class TDDraggableView;
using TDDraggableViewPtr = std::shared_ptr<TDDraggableView>;

class TDDraggableViewDelegate {
 public:
  virtual ~TDDraggableViewDelegate() = default;
  virtual void uiViewDidBeginDragging(TDDraggableView& view) { (void)view; }
  virtual void uiViewDidEndDragging(TDDraggableView& view) { (void)view; }
  virtual void uiViewDraggingMoved(TDDraggableView& view) { (void)view; }
  virtual void uiViewDidRightClick(TDDraggableView& view) { (void)view; }
  virtual void uiViewDidClick(TDDraggableView& view) { (void)view; }
  virtual void uiViewDidDoubleClick(TDDraggableView& view) { (void)view; }
  virtual void uiViewWillChangeSuperviewOnDrop(TDDraggableView& view, TDDraggableView& container) {
    (void)view, (void)container;
  }
  virtual void uiViewWillKeepSuperviewOnDrop(TDDraggableView& view, TDDraggableView& container) {
    (void)view, (void)container;
  }
  virtual void uiViewMouseDidBeginHovering(TDDraggableView& view, const TDDraggableViewPtr& hovered,
                                           appkit::NSEvent& event) {
    (void)view, (void)hovered, (void)event;
  }
  virtual void uiViewMouseDidEndHovering(TDDraggableView& view) { (void)view; }
  virtual void uiViewDidDragToChangeFrame(TDDraggableView& view, const gfx::Rect& changes) {
    (void)view, (void)changes;
  }
};

class TDDraggableViewStickyDelegate {
 public:
  virtual ~TDDraggableViewStickyDelegate() = default;
  virtual std::vector<double> stickyYsForDraggableView(TDDraggableView& view) = 0;
  virtual std::vector<double> stickyXsForDraggableView(TDDraggableView& view) = 0;
};

// Handle codes of `cornerHitTest`.
enum TDResizeCorner : std::int32_t {
  kTDCornerTopLeft = 0,
  kTDCornerTopRight = 1,
  kTDCornerBottomLeft = 2,
  kTDCornerBottomRight = 3,
  kTDEdgeLeft = 4,
  kTDEdgeRight = 5,
  kTDEdgeTop = 6,
  kTDEdgeBottom = 7,
  kTDNoCorner = 8,
};

// Seconds from 1970 to the reference date of absolute time, 2001-01-01 UTC.
inline constexpr double kTimeIntervalSince1970 = 978307200;
// Seconds of absolute time on the run loop's clock.
double absoluteTimeNow();

class TDDraggableView : public appkit::NSView, public TDDraggableViewStickyDelegate {
  RT_CLASS(TDDraggableView)
 public:
  // The largest finite float: no bound.
  static constexpr double kNoLimit = std::numeric_limits<float>::max();

  explicit TDDraggableView(gfx::Rect frame = {});
  ~TDDraggableView() override;
  virtual void fillDefaultValues();
  void awakeFromNib() override;

  // ---- configuration ----
  // The answers read before a move or a resize; subclasses may refuse
  // what the stored values allow.
  virtual bool draggable() const { return draggable_; }
  virtual bool isResizable() const { return resizable; }
  void setDraggable(bool on);
  bool draggableX = false;
  bool draggableY = false;
  bool resizable = true;
  bool resizableWidth = false;
  bool resizableHeight = false;
  double minWidth = 1;
  double minHeight = 1;
  double minX = kNoLimit;
  double minY = kNoLimit;
  double maxX = kNoLimit;
  double maxY = kNoLimit;
  bool canContainViews = true;
  bool allowDragToChangeSuperview = false;
  bool selected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool shouldTrackMouse() const { return shouldTrackMouse_; }
  void setShouldTrackMouse(bool on);
  bool hideOnHitTest = false;
  const std::shared_ptr<appkit::NSView>& internalView() const { return internalView_; }
  void setInternalView(const std::shared_ptr<appkit::NSView>& view);
  std::shared_ptr<TDDraggableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TDDraggableViewDelegate>& delegate);
  // The stored sticky delegate, else the container.
  TDDraggableViewStickyDelegate* stickyDelegate() const;
  void setStickyDelegate(const std::shared_ptr<TDDraggableViewStickyDelegate>& d) { stickyDelegate_ = d; }
  std::shared_ptr<appkit::NSLayoutConstraint> bottomConstraint, leftConstraint, widthConstraint, heightConstraint;

  // ---- press state (read-only for other parts) ----
  bool isDragging() const { return isDragging_; }
  bool isResizeDrag() const { return isResizeDrag_; }
  bool didDrag() const { return didDrag_; }
  std::int32_t resizeCorner() const { return resizeCorner_; }
  double mouseDownTime() const { return mouseDownTime_; }
  float ratioWidthHeight() const { return ratioWidthHeight_; }
  bool shouldIgnoreStickyPoints() const { return shouldIgnoreStickyPoints_; }
  bool isChangingSuperview() const { return isChangingSuperview_; }
  bool hasModifierMonitor() const { return eventListener_ != 0; }

  // ---- tree ----
  // The superview when it is a draggable view.
  virtual std::shared_ptr<TDDraggableView> containerView() const;
  virtual std::shared_ptr<TDDraggableView> rootContainerView() const;

  bool acceptsFirstMouse(const appkit::NSEvent*) const override { return true; }
  // Whether the delegate answers the operation (by selector name).
  bool delegateAnswers(const char* selector) const;
  double widthDragPixles() const;
  double heightDragPixles() const;
  // A point in the view's own space → handle code.
  virtual std::int32_t cornerHitTest(gfx::Point point) const;
  bool clickedRecently() const;

  // ---- events ----
  void mouseDown(appkit::NSEvent& event) override;
  void mouseDragged(appkit::NSEvent& event) override;
  void mouseUp(appkit::NSEvent& event) override;
  void rightMouseUp(appkit::NSEvent& event) override;
  void mouseEntered(appkit::NSEvent& event) override;
  void mouseExited(appkit::NSEvent& event) override;
  void mouseMoved(appkit::NSEvent& event) override;

  // ---- frames ----
  void setFrame(const gfx::Rect& frame) override;
  void applyFrameChanges(const gfx::Rect& changes);
  void updateConstraintsIfRequiredAndSetOrigin(gfx::Point origin, gfx::Size size);
  gfx::Size applyRatioIfRequired(gfx::Size size) const;
  bool shouldPreserveRatioOnResize() const;
  gfx::Point applyCenterIfRequired(gfx::Point origin, gfx::Size size) const;
  virtual void updateInternalViewFrame();
  void updateInternalViewFrame(bool animated);

  // ---- hit testing, hover and cursors ----
  std::shared_ptr<TDDraggableView> draggableViewHitTest(gfx::Point pointInSuperview);
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point pointInSuperview) override;
  void updateTrackingArea();
  void resetCursorRects() override;
  gfx::Rect cornerRectForTop(bool top, bool left) const;
  void updateDraggingCursor();
  void createKeyboardListener();
  void removeKeyboardListener();

  // ---- snapping (snapping.cpp) ----
  // Moves a just-applied move step onto sticky edges within reach.
  virtual void considerStickyPointsAndUpdateSize(gfx::Size size, gfx::Point origin, gfx::Point offset);
  // As a container: its own edges and its other draggable subviews' edges,
  // sorted, in the space of its subviews' frames.
  std::vector<double> stickyXsForDraggableView(TDDraggableView& view) override;
  std::vector<double> stickyYsForDraggableView(TDDraggableView& view) override;
  // The value of ascending `sorted` nearest to `coord` (the lower on a
  // tie) when it lies within reach, inclusive.
  static std::optional<double> stickyValueForCoord(double coord, const std::vector<double>& sorted);
  static constexpr double kStickyReach = 8;

  // ---- re-parenting on drop (drop_reparenting.cpp) ----
  // `drop`: at the release (performs the drop), else while dragging.
  virtual void updateSuperviewIfRequiredWhileDragging(bool drop);
  // Lifts the view into its root container at the same place on screen.
  void moveToRootIfRequired();
  // The container the view would be dropped into now.
  std::shared_ptr<TDDraggableView> optionalNewContainer();
  std::shared_ptr<TDDraggableView> containerBeforeDragged() const { return containerBeforeDragged_.lock(); }

  // ---- hooks ----
  virtual void viewDidBeginDragging();
  virtual void viewDidEndDragging(bool dragged);
  virtual void viewDidClick() {}
  virtual void viewDidChangeSuperview(const std::shared_ptr<TDDraggableView>& from,
                                      const std::shared_ptr<TDDraggableView>& to) {
    (void)from, (void)to;
  }
  virtual void viewDidCancelSuperviewChange() {}
  virtual void viewDidChangeSize() {}

 protected:
  std::shared_ptr<TDDraggableView> selfPtr() {
    return std::static_pointer_cast<TDDraggableView>(shared_from_this());
  }
  gfx::Point locationInSuperview(const appkit::NSEvent& event) const;
  bool movesInSomeAxis() const { return draggable() || draggableX || draggableY; }
  void resetCursorRectsOnNextTurn();

 private:
  bool draggable_ = true;
  bool selected_ = false;
  bool shouldTrackMouse_ = false;
  std::shared_ptr<appkit::NSView> internalView_;
  std::weak_ptr<TDDraggableViewDelegate> delegate_;
  std::weak_ptr<TDDraggableViewStickyDelegate> stickyDelegate_;

  bool isDragging_ = false;
  // From a press this view took to its release; a drag outside one moves nothing.
  bool pressed_ = false;
  bool isResizeDrag_ = false;
  bool didDrag_ = false;
  std::int32_t resizeCorner_ = kTDNoCorner;
  gfx::Point lastDragLocation_;
  double mouseDownTime_ = 0;
  gfx::Size sizeBeforeResize_;
  gfx::Point centerBeforeResize_;
  float ratioWidthHeight_ = 0;
  bool updatedShiftAndCommandState_ = false;
  bool draggingOnlyX_ = false;
  bool draggingOnlyY_ = false;
  bool shouldIgnoreStickyPoints_ = false;
  gfx::Point ignoredDragAroundStickyPoint_;
  std::vector<double> stickyXsForDrag_, stickyYsForDrag_;
  std::weak_ptr<TDDraggableView> containerBeforeDragged_;
  std::weak_ptr<TDDraggableView> childClickProxy_;
  bool isChangingSuperview_ = false;
  bool delegateRespondsToMoveUpdates_ = false;
  std::shared_ptr<appkit::NSTrackingArea> trackingArea_;
  appkit::NSEventMonitor::Token eventListener_ = 0;
};

}  // namespace zelto
