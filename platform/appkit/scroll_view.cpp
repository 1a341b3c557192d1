/*
 * Implements clip and scroll views. The clip view's bounds origin is the scroll position, and each
 * scroll goes through constrainBoundsRect so the visible rectangle stays within the document's
 * frame. A scroll view creates its clip view lazily on the first contentView() call, lays it out
 * in tile(), and forwards its document calls to it. Frame changes of the document or of the clip
 * view re-run scrollToPoint at the current origin, which reapplies the limit.
 */
#include "platform/appkit/scroll_view.h"

#include <algorithm>

#include "platform/appkit/color.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/event.h"
#include "platform/graphics/context.h"

namespace appkit {

RT_DEFINE_CLASS(NSClipView, NSView, "documentView", "setDocumentView:", "documentRect", "documentVisibleRect",
                "constrainBoundsRect:", "scrollToPoint:")
RT_DEFINE_CLASS(NSScrollView, NSView, "contentView", "setContentView:", "documentView", "setDocumentView:",
                "documentVisibleRect", "contentSize", "hasVerticalScroller", "setHasVerticalScroller:",
                "hasHorizontalScroller", "setHasHorizontalScroller:", "autohidesScrollers", "setAutohidesScrollers:",
                "usesPredominantAxisScrolling", "setUsesPredominantAxisScrolling:", "borderType", "setBorderType:",
                "drawsBackground", "setDrawsBackground:", "backgroundColor", "setBackgroundColor:", "tile",
                "reflectScrolledClipView:", "scrollWheel:", "magnification", "setMagnification:")

// ---- NSClipView ----

void NSClipView::setDocumentView(const std::shared_ptr<NSView>& view) {
  // The old document is removed before the new one is added, so at most one document is a subview.
  if (auto old = documentView()) old->removeFromSuperview();
  document_ = view;
  if (view) {
    addSubview(view);
    // Clamping the document's own origin always yields that origin, because the allowed maximum is
    // never below the minimum. The visible area therefore starts at the document's origin.
    setBoundsOrigin(constrainScrollPoint(view->frame().origin()));
  }
}

gfx::Rect NSClipView::documentRect() const {
  auto doc = documentView();
  // With no document, scrolls are clamped against a default-constructed rectangle.
  return doc ? doc->frame() : gfx::Rect{};
}

// Follows the document, so y grows in the same direction in both views.
bool NSClipView::isFlipped() const {
  auto doc = documentView();
  return doc ? doc->isFlipped() : NSView::isFlipped();
}

gfx::Rect NSClipView::constrainBoundsRect(const gfx::Rect& proposed) const {
  gfx::Rect doc = documentRect();
  // Example: a document spanning x 0 to 1000 with a visible width of 300 gives maxX = 700, so x is
  // clamped to [0, 700]. A document only 200 wide gives max(0, -100) = 0, which pins x at the
  // document's minimum.
  double maxX = std::max(doc.minX(), doc.maxX() - proposed.width);
  double maxY = std::max(doc.minY(), doc.maxY() - proposed.height);
  return {std::clamp(proposed.x, doc.minX(), maxX), std::clamp(proposed.y, doc.minY(), maxY), proposed.width,
          proposed.height};
}

gfx::Point NSClipView::constrainScrollPoint(gfx::Point point) const {
  // Only the origin is proposed; the current bounds size is kept.
  return constrainBoundsRect({point, bounds().size()}).origin();
}

void NSClipView::scrollToPoint(gfx::Point point) { setBoundsOrigin(constrainScrollPoint(point)); }

void NSClipView::subviewFrameDidChange(NSView& subview) {
  // Re-scrolling to the same origin re-clamps it, for example after the document shrinks below the
  // current position.
  if (&subview == documentView().get()) scrollToPoint(bounds().origin());
}

void NSClipView::frameDidChange(gfx::Size oldSize) {
  NSView::frameDidChange(oldSize);
  // A change in the clip view's size changes the largest allowed origin.
  if (documentView()) scrollToPoint(bounds().origin());
}

// Defined here as it needs the clip view.
bool NSView::scrollRectToVisible(const gfx::Rect& rect) {
  // Stops at the nearest enclosing clip view; outer clip views are not scrolled.
  for (auto a = superview(); a; a = a->superview()) {
    auto clip = std::dynamic_pointer_cast<NSClipView>(a);
    if (!clip) continue;
    gfx::Rect target = clip->convertRect(rect, this);
    gfx::Rect visible = clip->bounds();
    // Per axis: bring the far edge in, then the near edge wins when the
    // rectangle is larger than the visible area.
    auto shift = [](double origin, double size, double min, double max) {
      // Example: visible origin 0 and size 100, target 150 to 180, gives 180 > 100, so the origin
      // becomes 80. A target of 10 to 300 with origin 50 first gives 200, then 10 < 200 gives 10,
      // so the near edge wins.
      if (max > origin + size) origin = max - size;
      if (min < origin) origin = min;
      return origin;
    };
    gfx::Point origin = clip->constrainScrollPoint({shift(visible.x, visible.width, target.minX(), target.maxX()),
                                                    shift(visible.y, visible.height, target.minY(), target.maxY())});
    // Compared after clamping, so a request the limits cannot bring any closer returns false
    // without scrolling.
    if (origin == visible.origin()) return false;
    clip->scrollToPoint(origin);
    return true;
  }
  return false;
}

// ---- NSScrollView ----

std::shared_ptr<NSClipView> NSScrollView::contentView() {
  // Callers never get a null content view here. A clip view of another class must be installed
  // before the first call, or a plain one is created.
  if (!clip_) setContentView(std::make_shared<NSClipView>());
  return clip_;
}

void NSScrollView::setContentView(const std::shared_ptr<NSClipView>& clip) {
  if (clip_) clip_->removeFromSuperview();
  clip_ = clip;
  if (clip_) {
    // The new clip view takes the current zoom at once. It is added below the existing subviews
    // and then laid out.
    clip_->setBoundsScale(magnification_);
    addSubview(clip_, Ordered::Below, nullptr);
    tile();
  }
}

std::shared_ptr<NSView> NSScrollView::documentView() { return contentView()->documentView(); }
void NSScrollView::setDocumentView(const std::shared_ptr<NSView>& view) { contentView()->setDocumentView(view); }
gfx::Rect NSScrollView::documentVisibleRect() { return contentView()->documentVisibleRect(); }
gfx::Size NSScrollView::contentSize() { return contentView()->frame().size(); }

void NSScrollView::setBorderType(NSBorderType type) {
  border_ = type;
  tile();
}

void NSScrollView::tile() {
  if (!clip_) return;
  // Any border type except NoBorder insets by 1. Example: bounds 200×100 with LineBorder gives the
  // clip frame {1, 1, 198, 98}. The max with 0 keeps small bounds from producing negative sizes.
  double inset = border_ == NSBorderType::NoBorder ? 0 : 1;
  gfx::Rect b = bounds();
  clip_->setFrame({inset, inset, std::max(0.0, b.width - 2 * inset), std::max(0.0, b.height - 2 * inset)});
}

void NSScrollView::frameDidChange(gfx::Size oldSize) {
  NSView::frameDidChange(oldSize);
  tile();
}

void NSScrollView::scrollWheel(NSEvent& event) {
  auto clip = contentView();
  auto doc = clip->documentView();
  if (!doc) {
    // With no document there is nothing to scroll, so the event gets NSView's handling.
    NSView::scrollWheel(event);
    return;
  }
  gfx::Rect docRect = clip->documentRect();
  gfx::Point origin = clip->bounds().origin();
  gfx::Size visible = clip->bounds().size();
  // x subtracts the delta. y adds it when the clip view is unflipped and subtracts it when
  // flipped, so a positive delta moves towards the document's top either way. Example: unflipped,
  // origin y 50 with delta 10 gives 60, then scrollToPoint clamps it.
  if (docRect.width > visible.width) origin.x -= event.scrollingDeltaX();
  if (docRect.height > visible.height) origin.y += clip->isFlipped() ? -event.scrollingDeltaY() : event.scrollingDeltaY();
  clip->scrollToPoint(origin);
}

void NSScrollView::drawRect(gfx::Context& context, const gfx::Rect&) {
  const auto& colors = systemColors(*this);
  gfx::Rect b = bounds();
  if (drawsBackground_) {
    // An explicit background colour takes precedence over the system text-background colour.
    context.setFillColor(background_ ? background_->CGColor() : colors.textBackground);
    context.fillRect(b);
  }
  // Inset by half a point so the 1-point-wide stroke falls inside the bounds.
  if (border_ != NSBorderType::NoBorder) context.strokeRect(b.insetBy(0.5, 0.5), 1, colors.controlBorder);
}

}  // namespace appkit
