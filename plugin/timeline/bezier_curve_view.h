#pragma once
// TPBezierCurveView: the easing-curve editor. A box in which the curve of a
// keyframe runs from its start (bottom-left corner) to its end (top-right
// corner), shaped by two control points the user drags by their handles.
//
// Points are in the unit square, y up: v stands at (v.x · W, v.y · H) of
// the view. After a drag x lies in [0, 1]; y is free (an overshooting
// curve). A handle follows the pointer only while it stays inside the box
// horizontally; when the gesture ends the handles go back 2 points inside
// the box while the points keep their overshoot.
//
// The delegate hears every handle movement (when it answers
// `bezierCurveView:didUpdatePoint1:point2:`) and the end of every gesture on
// a handle, a plain click included. Setting the points or the enabled state
// calls it never.
#include <memory>

#include "platform/appkit/view.h"
#include "platform/graphics/geometry.h"
#include "plugin/preview/draggable_view.h"

namespace zelto {

class TPBezierCurveView;

class TPBezierCurveViewDelegate {
 public:
  virtual ~TPBezierCurveViewDelegate() = default;
  // Optional: a delegate that is a runtime object gets it only when its
  // class answers "bezierCurveView:didUpdatePoint1:point2:". (Owners keep
  // the editor in a member named `bezierCurveView`, hence the longer name.)
  virtual void bezierCurveViewDidUpdatePoint1(TPBezierCurveView& view, gfx::Point point1, gfx::Point point2) {
    (void)view, (void)point1, (void)point2;
  }
  virtual void bezierCurveViewDidEndDragging(TPBezierCurveView& view) = 0;
};

class TPBezierCurveView : public appkit::NSView, public TDDraggableViewDelegate {
  RT_CLASS(TPBezierCurveView)
 public:
  static constexpr double kHandleSize = 50;
  // How far inside the box a handle's centre is kept when placed.
  static constexpr double kHandleInset = 2;
  // The curve shown while disabled: "ease-in-out".
  static constexpr gfx::Point kDisabledPoint1{0.42, 0};
  static constexpr gfx::Point kDisabledPoint2{0.58, 1};
  static constexpr double kDisabledAlpha = 0.5;
  static constexpr const char* kHandleImageName = "timeline_keyframe";
  static constexpr const char* kCurveColor = "#3B99FC";

  // The view and its handles (initWithFrame:). The handles are placed from
  // the frame given here.
  static std::shared_ptr<TPBezierCurveView> create(gfx::Rect frame);
  // Made from a nib: the same set-up, from the frame the nib gave.
  void awakeFromNib() override;
  explicit TPBezierCurveView(gfx::Rect frame = {});

  std::shared_ptr<TPBezierCurveViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPBezierCurveViewDelegate>& delegate) { delegate_ = delegate; }

  // Sets both points and places the handles; no delegate call.
  void setCubicBezierPoint1(gfx::Point point1, gfx::Point point2);
  gfx::Point p1() const { return p1_; }
  gfx::Point p2() const { return p2_; }
  bool enabled() const { return enabled_; }
  // Disabled: dimmed, handles fixed, the points back to ease-in-out.
  void setEnabled(bool enabled);
  // Places the handles from `p1` and `p2`, 2 points inside every edge.
  void updatePointViewsPosition();

  const std::shared_ptr<TDDraggableView>& point1View() const { return point1View_; }
  const std::shared_ptr<TDDraggableView>& point2View() const { return point2View_; }

  // From the handles.
  void uiViewDraggingMoved(TDDraggableView& view) override;
  void uiViewDidEndDragging(TDDraggableView& view) override;

  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  void setUp();
  std::shared_ptr<TDDraggableView> makeHandle(gfx::Rect frame);
  bool delegateAnswersUpdate() const;

  std::weak_ptr<TPBezierCurveViewDelegate> delegate_;
  std::shared_ptr<TDDraggableView> point1View_;
  std::shared_ptr<TDDraggableView> point2View_;
  gfx::Point p1_{0, 0};
  gfx::Point p2_{0, 0};
  bool enabled_ = false;
};

}  // namespace zelto
