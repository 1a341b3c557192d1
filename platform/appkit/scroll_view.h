#pragma once
// Scroll views and clip views.
//
// Contract: the clip view's bounds origin is the scroll position, in the
// document view's coordinates; it is flipped when the document view is.
// The clip view class is the one installed with `setContentView` (a
// builder may install its own). `scrollToPoint` keeps the visible rectangle within the document (origin
// at least the document's minimum, at most its far edge less the clip's
// size), and the clip view re-applies that limit when the document's frame
// changes; `setBoundsOrigin` sets the position as given. A scroll view
// tiles its clip view over its bounds (inside a 1-point border, when it has
// one). A scroll-wheel event scrolls by the event's deltas on each axis the
// document is larger than the clip view on; a delta up (positive y) moves
// towards the document's top.
#include <memory>
#include <optional>

#include "platform/appkit/view.h"

namespace appkit {

class NSColor;

// Posted by a clip view whose `postsBoundsChangedNotifications` is on, with
// itself as object, each time its bounds change: scrolled or magnified.
inline constexpr const char* NSViewBoundsDidChangeNotification = "NSViewBoundsDidChangeNotification";
// Posted (object: the scroll view) by whoever ends a magnification.
inline constexpr const char* NSScrollViewDidEndLiveMagnifyNotification = "NSScrollViewDidEndLiveMagnifyNotification";

class NSClipView : public NSView {
  RT_CLASS(NSClipView)
 public:
  using NSView::NSView;

  std::shared_ptr<NSView> documentView() const { return document_.lock(); }
  void setDocumentView(const std::shared_ptr<NSView>& view);
  gfx::Rect documentRect() const;
  gfx::Rect documentVisibleRect() const { return bounds(); }
  // The bounds to use for proposed ones: the origin kept within the
  // document. Every scroll goes through it, so a subclass may centre a
  // small document instead.
  virtual gfx::Rect constrainBoundsRect(const gfx::Rect& proposed) const;
  gfx::Point constrainScrollPoint(gfx::Point point) const;
  void scrollToPoint(gfx::Point point);
  // Recorded; the headless kit draws no clip view background.
  const std::shared_ptr<NSColor>& backgroundColor() const { return background_; }
  void setBackgroundColor(std::shared_ptr<NSColor> color) { background_ = std::move(color); }

  bool isFlipped() const override;
  bool clipsToBounds() const override { return true; }
  void subviewFrameDidChange(NSView& subview) override;
  void setBoundsOrigin(gfx::Point origin) override;
  bool postsBoundsChangedNotifications = false;
  bool automaticallyAdjustsContentInsets = true;
  bool drawsBackground = true;

 protected:
  void frameDidChange(gfx::Size oldSize) override;

 private:
  std::weak_ptr<NSView> document_;
  std::shared_ptr<NSColor> background_;
};

enum class NSBorderType { NoBorder = 0, LineBorder = 1, BezelBorder = 2, GrooveBorder = 3 };

class NSScrollView : public NSView {
  RT_CLASS(NSScrollView)
 public:
  using NSView::NSView;

  std::shared_ptr<NSClipView> contentView();
  void setContentView(const std::shared_ptr<NSClipView>& clip);
  std::shared_ptr<NSView> documentView();
  void setDocumentView(const std::shared_ptr<NSView>& view);
  gfx::Rect documentVisibleRect();
  gfx::Size contentSize();

  bool hasVerticalScroller() const { return vertical_; }
  void setHasVerticalScroller(bool on) { vertical_ = on; }
  bool hasHorizontalScroller() const { return horizontal_; }
  void setHasHorizontalScroller(bool on) { horizontal_ = on; }
  bool autohidesScrollers() const { return autohides_; }
  void setAutohidesScrollers(bool on) { autohides_ = on; }
  bool usesPredominantAxisScrolling() const { return predominantAxis_; }
  void setUsesPredominantAxisScrolling(bool on) { predominantAxis_ = on; }
  NSBorderType borderType() const { return border_; }
  void setBorderType(NSBorderType type);
  bool drawsBackground() const { return drawsBackground_; }
  void setDrawsBackground(bool on) { drawsBackground_ = on; }
  const std::shared_ptr<NSColor>& backgroundColor() const { return background_; }
  void setBackgroundColor(std::shared_ptr<NSColor> color) { background_ = std::move(color); }

  // The zoom of the document, clamped to the limits: the clip view's bounds
  // are its frame divided by it (origin kept within the limits), so the document is drawn,
  // hit and converted scaled. A change is announced to key-value observers
  // of "magnification" (scroll_magnification.cpp).
  double magnification() const { return magnification_; }
  void setMagnification(double magnification);
  // Keeps `centre` (document coordinates) where it is in the clip view, as
  // far as the clip view's limits let it; both forms go through them.
  void setMagnification(double magnification, gfx::Point centre);
  // The largest magnification within the limits that shows all of `rect`,
  // the rectangle centred in the visible area (within the limits).
  void magnifyToFitRect(const gfx::Rect& rect);
  double minMagnification = 0.25;
  double maxMagnification = 4;
  bool allowsMagnification = false;

  void tile();
  void reflectScrolledClipView(const std::shared_ptr<NSClipView>& clip) { (void)clip; }
  void scrollWheel(NSEvent& event) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 protected:
  void frameDidChange(gfx::Size oldSize) override;

 private:
  std::shared_ptr<NSClipView> clip_;
  bool vertical_ = false;
  bool horizontal_ = false;
  bool autohides_ = true;
  bool predominantAxis_ = true;
  NSBorderType border_ = NSBorderType::NoBorder;
  bool drawsBackground_ = true;
  std::shared_ptr<NSColor> background_;
  double magnification_ = 1;
  void magnify(double magnification, std::optional<gfx::Point> centre);
};

}  // namespace appkit
