#pragma once
// Views of the headless UI kit.
//
// Contract:
// - A view owns its subviews; `superview` and `window` are weak back links.
//   `addSubview` takes a view out of its old superview first, so a view has
//   at most one parent. `window()` is the window of the root of the view's
//   tree (the one installed as a window's content view), or null.
// - Coordinates: a view's frame is in its superview's space, its bounds in
//   its own. Unflipped spaces have y up (the window's is unflipped); flipped
//   ones y down. `convertPoint` / `convertRect` go through the common root,
//   so they work between any two views of one tree (null: the window).
// - A rotated view (`frameCenterRotation`, degrees about its centre, from +x
//   towards +y of the superview's space) answers the bounding box of its
//   rotated frame as `frame`; conversion, hit testing and drawing turn
//   about the centre of the unrotated frame. Its layer's rotations about x
//   and y draw as seen from straight ahead (180 degrees mirrors the view,
//   90 shows it edge-on: nothing), and a shape-layer mask keeps what its
//   path covers.
// - A change of the frame or of the rotation announces "frame" to key-value
//   observers; a change of superview announces "superview".
// - When a view's size changes, subviews follow their autoresizing masks
//   (when `autoresizesSubviews`): the size change of an axis is shared
//   equally among its flexible parts (margins and size); no flexible part
//   keeps the distance to the min edge.
// - Drawing: `displayIn` draws the view's layer background and sublayers,
//   `drawRect`, the subviews (back to front), then the layer border, with
//   the view's alpha; hidden views draw nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/responder.h"
#include "platform/graphics/geometry.h"

namespace gfx {
class Context;
class Bitmap;
}  // namespace gfx

namespace appkit {

class NSWindow;
class NSViewController;
class NSLayoutConstraint;
class NSAppearance;
class NSCursor;
class NSTrackingArea;
class CALayer;
class NSColor;

using NSAutoresizingMaskOptions = unsigned long;
inline constexpr NSAutoresizingMaskOptions NSViewNotSizable = 0;
inline constexpr NSAutoresizingMaskOptions NSViewMinXMargin = 1;
inline constexpr NSAutoresizingMaskOptions NSViewWidthSizable = 2;
inline constexpr NSAutoresizingMaskOptions NSViewMaxXMargin = 4;
inline constexpr NSAutoresizingMaskOptions NSViewMinYMargin = 8;
inline constexpr NSAutoresizingMaskOptions NSViewHeightSizable = 16;
inline constexpr NSAutoresizingMaskOptions NSViewMaxYMargin = 32;

// "No intrinsic size" on an axis.
inline constexpr double NSViewNoIntrinsicMetric = -1;

struct NSEdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const NSEdgeInsets&) const = default;
};

class NSView : public NSResponder {
  RT_CLASS(NSView)
 public:
  explicit NSView(gfx::Rect frame = {});
  template <class T = NSView, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }

  // Geometry.
  gfx::Rect frame() const;
  virtual void setFrame(const gfx::Rect& frame);
  void setFrameOrigin(gfx::Point origin);
  void setFrameSize(gfx::Size size);
  gfx::Rect bounds() const {
    return {boundsOrigin_.x, boundsOrigin_.y, frame_.width / boundsScale_, frame_.height / boundsScaleY_};
  }
  virtual void setBoundsOrigin(gfx::Point origin);
  void setBounds(const gfx::Rect& bounds);  // origin; the size follows the frame
  // Frame points per bounds point: above 1 the content is drawn larger and
  // the bounds cover less (a magnified clip view). Conversion, hit testing
  // and drawing all go through it. `boundsScale` is the horizontal one;
  // setting it makes both axes equal.
  double boundsScale() const { return boundsScale_; }
  gfx::Size unitScale() const { return {boundsScale_, boundsScaleY_}; }
  void setBoundsScale(double scale);
  // Scales the bounds' units by `size` relative to the present ones: (2, 2)
  // draws everything twice as large and halves the bounds; subviews' frames
  // and hit tests are then in the scaled units. Non-positive factors are
  // ignored.
  void scaleUnitSquareToSize(gfx::Size size);
  double frameCenterRotation() const { return rotation_; }
  void setFrameCenterRotation(double degrees);
  // The frame without rotation (what conversion and drawing use).
  const gfx::Rect& unrotatedFrame() const { return frame_; }
  virtual bool isFlipped() const { return flipped_; }
  void setFlipped(bool flipped) { flipped_ = flipped; }
  // The part of the bounds not clipped by enclosing scroll views' clip views.
  gfx::Rect visibleRect() const;
  // Scrolls the nearest enclosing clip view the least distance that shows
  // `rect` (this view's coordinates), as far as the document allows; true
  // when it scrolled.
  bool scrollRectToVisible(const gfx::Rect& rect);

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  bool isHiddenOrHasHiddenAncestor() const;
  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha) { alpha_ = alpha; }
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  // The key-view loop: the view Tab moves to (weak).
  std::shared_ptr<NSView> nextKeyView() const { return nextKeyView_.lock(); }
  void setNextKeyView(const std::shared_ptr<NSView>& view) { nextKeyView_ = view; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string tip) { toolTip_ = std::move(tip); }

  // Tree.
  const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
  std::shared_ptr<NSView> superview() const { return superview_.lock(); }
  std::shared_ptr<NSWindow> window() const;
  void addSubview(const std::shared_ptr<NSView>& view);
  enum class Ordered { Below = -1, Above = 1 };
  // Above or below `relativeTo` (null: all), as the host orders views.
  void addSubview(const std::shared_ptr<NSView>& view, Ordered place, const std::shared_ptr<NSView>& relativeTo);
  virtual void removeFromSuperview();
  void setSubviews(const std::vector<std::shared_ptr<NSView>>& views);
  // The first view in this tree (depth first, this one included) with the identifier / tag.
  std::shared_ptr<NSView> viewWithIdentifier(const std::string& identifier);
  std::shared_ptr<NSView> viewWithTag(long tag);
  bool isDescendantOf(const NSView& view) const;
  std::shared_ptr<NSView> ancestorSharedWithView(const NSView& view) const;
  // Called after the view joined or left a superview / window.
  virtual void viewDidMoveToSuperview() {}
  virtual void viewDidMoveToWindow() {}
  // A subview was hidden or shown (stack views lay out again).
  virtual void didChangeSubviewHidden(NSView& subview) { (void)subview; }
  // A subview's frame changed (clip views keep their scroll position valid).
  virtual void subviewFrameDidChange(NSView& subview) { (void)subview; }

  // The controller whose view this is; it joins the responder chain.
  std::shared_ptr<NSViewController> viewController() const;
  std::shared_ptr<NSResponder> nextResponder() const override;

  // Conversion (null view: window coordinates).
  gfx::Point convertPoint(gfx::Point point, const NSView* fromView) const;
  gfx::Point convertPointToView(gfx::Point point, const NSView* toView) const;
  gfx::Rect convertRect(const gfx::Rect& rect, const NSView* fromView) const;
  gfx::Rect convertRectToView(const gfx::Rect& rect, const NSView* toView) const;

  // Events: the deepest visible view at `point` (in the superview's space,
  // window coordinates for a content view), or null.
  virtual std::shared_ptr<NSView> hitTest(gfx::Point point);
  virtual bool acceptsFirstMouse(const class NSEvent* event) const { (void)event; return false; }
  bool mouseInRect(gfx::Point point, const gfx::Rect& rect) const { return rect.contains(point); }

  // Autoresizing.
  NSAutoresizingMaskOptions autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(NSAutoresizingMaskOptions mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  virtual void resizeSubviewsWithOldSize(gfx::Size oldSize);
  virtual void resizeWithOldSuperviewSize(gfx::Size oldSize);

  // Constraints are recorded, not solved.
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool on) { translatesAutoresizing_ = on; }
  const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
  void removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);

  // Sizes for layout: the intrinsic size (NSViewNoIntrinsicMetric where
  // there is none) and the fitting size (intrinsic where defined, else the
  // frame's).
  virtual gfx::Size intrinsicContentSize() const { return {NSViewNoIntrinsicMetric, NSViewNoIntrinsicMetric}; }
  virtual gfx::Size fittingSize() const;
  void invalidateIntrinsicContentSize();
  bool needsLayout() const { return needsLayout_; }
  void setNeedsLayout(bool needs) { needsLayout_ = needs; }
  virtual void layout() {}
  void layoutSubtreeIfNeeded();

  // Layer looks.
  bool wantsLayer() const { return layer_ != nullptr; }
  void setWantsLayer(bool wants);
  const std::shared_ptr<CALayer>& layer() const { return layer_; }  // null unless layer-backed

  // Appearance.
  const std::shared_ptr<NSAppearance>& appearance() const { return appearance_; }
  void setAppearance(std::shared_ptr<NSAppearance> appearance);
  std::shared_ptr<NSAppearance> effectiveAppearance() const;
  virtual void viewDidChangeEffectiveAppearance() {}

  // Tracking areas and cursor rectangles.
  const std::vector<std::shared_ptr<NSTrackingArea>>& trackingAreas() const { return trackingAreas_; }
  void addTrackingArea(const std::shared_ptr<NSTrackingArea>& area);
  void removeTrackingArea(const std::shared_ptr<NSTrackingArea>& area);
  virtual void updateTrackingAreas() {}
  struct CursorRect {
    gfx::Rect rect;
    std::shared_ptr<NSCursor> cursor;
  };
  const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }
  void addCursorRect(const gfx::Rect& rect, const std::shared_ptr<NSCursor>& cursor);
  void discardCursorRects() { cursorRects_.clear(); }
  // Called by the window when cursor rectangles are (re)built.
  virtual void resetCursorRects() {}

  // Drawing.
  bool needsDisplay() const { return needsDisplay_; }
  void setNeedsDisplay(bool needs = true) { needsDisplay_ = needs; }
  void display() { needsDisplay_ = false; }
  // Draws this view's own content in its bounds' space.
  virtual void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect);
  // Whether subviews are clipped to this view's bounds when drawn.
  virtual bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool on) { clipsToBounds_ = on; }
  // Draws the view and its subviews; the context is in the view's bounds space.
  void displayIn(gfx::Context& context);
  // The view and its subviews as pixels (scale 1, or `scale`).
  gfx::Bitmap renderToBitmap(int scale = 1);
  // The view and its subviews drawn `scale` times larger into a bitmap of
  // exactly `pixelWidth` × `pixelHeight` pixels (scale 1 pixels; what falls
  // outside is cut, what is not covered stays transparent).
  gfx::Bitmap renderToBitmap(int pixelWidth, int pixelHeight, double scale);

 protected:
  // When the frame size changed (autoresizing, layout, tracking).
  virtual void frameDidChange(gfx::Size oldSize);

 private:
  friend class NSWindow;
  friend class NSViewController;
  gfx::Point toRoot(gfx::Point p) const;
  gfx::Point fromRoot(gfx::Point p) const;
  // A point of the superview's space (unrotated) in this view's bounds.
  gfx::Point intoBounds(gfx::Point p, bool parentFlipped) const;
  void notifyMovedToWindow();

  gfx::Rect frame_;
  gfx::Point boundsOrigin_;
  double boundsScale_ = 1;
  double boundsScaleY_ = 1;
  double rotation_ = 0;
  bool flipped_ = false;
  bool hidden_ = false;
  double alpha_ = 1;
  long tag_ = 0;
  std::string identifier_;
  std::string toolTip_;
  NSAutoresizingMaskOptions autoresizingMask_ = NSViewNotSizable;
  bool autoresizesSubviews_ = true;
  bool translatesAutoresizing_ = true;
  bool needsLayout_ = false;
  bool needsDisplay_ = true;
  bool clipsToBounds_ = false;
  std::vector<std::shared_ptr<NSView>> subviews_;
  std::weak_ptr<NSView> superview_;
  std::weak_ptr<NSView> nextKeyView_;
  std::weak_ptr<NSWindow> window_;  // set on a window's content view only
  std::weak_ptr<NSViewController> viewController_;
  std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
  std::shared_ptr<CALayer> layer_;
  std::shared_ptr<NSAppearance> appearance_;
  std::vector<std::shared_ptr<NSTrackingArea>> trackingAreas_;
  std::vector<CursorRect> cursorRects_;
};

}  // namespace appkit

#include "platform/appkit/window.h"
