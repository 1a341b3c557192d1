/*
 * Draws a link being dragged: a line from lineOrigin_ to the last mouse position, a dot at its
 * end, and a rounded frame around the origin and, optionally, around the target artboard. A
 * tracking area over the whole window content delivers mouseMoved, which stores the position and
 * asks for a redraw. The area is rebuilt on every frame change. hitTest answers null, so clicks
 * pass through to the views beneath.
 */
#include "plugin/ui/link_line_view.h"

#include <algorithm>

#include "platform/appkit/bezier_path.h"
#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/graphics/context.h"

namespace zelto {

RT_DEFINE_CLASS(TPLinkLineView, appkit::NSView, "updateTrackingArea", "lineOrigin", "setLineOrigin:", "mouseLocation",
                "setMouseLocation:", "lineOriginFrame", "setLineOriginFrame:", "targetArtboardFrame",
                "setTargetArtboardFrame:", "drawTargetFrame", "setDrawTargetFrame:", "targetArtboardFrameRadius",
                "setTargetArtboardFrameRadius:", "trackingArea", "roundedBorderColor",
                "setRoundedBorderColor:", "roundedFillColor", "setRoundedFillColor:")

namespace {
constexpr double kLineWidth = 2;
constexpr double kFrameRadius = 2;
constexpr double kOriginMargin = 2;
constexpr double kDotDiameter = 2;
constexpr gfx::Color kDefaultColor = gfx::Color::fromRGB255(50, 9, 232);

gfx::Color colorOf(const std::shared_ptr<appkit::NSColor>& color) {
  return color ? color->CGColor() : gfx::Color::clear();
}
}  // namespace

void TPLinkLineView::awakeFromNib() {
  NSView::awakeFromNib();
  setWantsLayer(true);
  // Defaults apply only to colours not already set; the fill is the border colour at 40 % alpha.
  if (!roundedBorderColor_) roundedBorderColor_ = appkit::NSColor::withColor(kDefaultColor);
  if (!roundedFillColor_) roundedFillColor_ = appkit::NSColor::withColor(kDefaultColor.withAlpha(0.4));
}

void TPLinkLineView::updateTrackingArea() {
  // The old area is removed first so frame changes do not pile up areas.
  if (trackingArea_) removeTrackingArea(trackingArea_);
  trackingArea_.reset();
  // Not yet owned (still being made): there is no window to cover either.
  auto self = std::dynamic_pointer_cast<appkit::NSResponder>(weak_from_this().lock());
  auto win = window();
  auto content = win ? win->contentView() : nullptr;
  if (!self || !content) return;
  // The area is the content view's bounds converted into this view's coordinates. It is active
  // only while the window is key.
  trackingArea_ = std::make_shared<appkit::NSTrackingArea>(
      convertRect(content->bounds(), content.get()), appkit::NSTrackingMouseMoved | appkit::NSTrackingActiveInKeyWindow,
      self);
  addTrackingArea(trackingArea_);
}

void TPLinkLineView::setFrame(const gfx::Rect& frame) {
  NSView::setFrame(frame);
  updateTrackingArea();
}

void TPLinkLineView::mouseMoved(appkit::NSEvent& event) {
  // A null view converts from window coordinates.
  mouseLocation_ = convertPoint(event.locationInWindow(), nullptr);
  setNeedsDisplay();
}

std::shared_ptr<appkit::NSView> TPLinkLineView::hitTest(gfx::Point) { return nullptr; }

void TPLinkLineView::drawRect(gfx::Context& context, const gfx::Rect&) {
  // A location with x exactly 0 skips all drawing, frames included.
  if (mouseLocation_.x == 0) return;
  using appkit::NSBezierPath;
  // The default line width is process-wide, so it is restored at the end.
  double savedLineWidth = NSBezierPath::defaultLineWidth();
  context.setStrokeColor(colorOf(roundedBorderColor_));
  context.setFillColor(colorOf(roundedFillColor_));
  NSBezierPath::setDefaultLineWidth(kLineWidth);

  // The property radius is used only when the target frame is not drawn; the target shape still
  // cuts the line then.
  double targetRadius = drawTargetFrame_ ? kFrameRadius : targetArtboardFrameRadius_;
  NSBezierPath target = NSBezierPath::bezierPathWithRoundedRect(targetArtboardFrame_, targetRadius, targetRadius);
  if (drawTargetFrame_) {
    target.stroke(context);
    target.fill(context);
  }
  const gfx::Rect& o = lineOriginFrame_;
  // The origin frame grows by 2 on each side: a 10 × 10 frame at (5, 5) becomes 14 × 14 at (3, 3).
  NSBezierPath origin = NSBezierPath::bezierPathWithRoundedRect(
      {o.x - kOriginMargin, o.y - kOriginMargin, o.width + 2 * kOriginMargin, o.height + 2 * kOriginMargin},
      kFrameRadius, kFrameRadius);
  origin.stroke(context);
  origin.fill(context);

  // The line and its end dot stay outside both frames.
  NSBezierPath clip = NSBezierPath::bezierPathWithRect(bounds());
  // The reversed paths wind against the bounds and become holes in the clip.
  clip.appendBezierPath(origin.bezierPathByReversingPath());
  clip.appendBezierPath(target.bezierPathByReversingPath());
  clip.addClip(context);

  // The end never goes left of the view's x 0.
  gfx::Point end{std::max(mouseLocation_.x, 0.0), mouseLocation_.y};
  NSBezierPath::strokeLineFromPoint(context, lineOrigin_, end);
  NSBezierPath::bezierPathWithOvalInRect(
      {end.x - kDotDiameter / 2, end.y - kDotDiameter / 2, kDotDiameter, kDotDiameter})
      .fill(context);
  NSBezierPath::setDefaultLineWidth(savedLineWidth);
}

}  // namespace zelto
