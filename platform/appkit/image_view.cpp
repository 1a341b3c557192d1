/*
 * Draws an image view's image and a progress indicator's state. The image view's setters store
 * state and mark the view for redisplay. Its drawRect asks imageRect where the image lands under
 * the current scaling, then draws either the image itself or a tinted bitmap made at the context's
 * scale. The progress indicator draws only from its recorded style, range, value and animation
 * flag, with no timer of its own.
 */
#include "platform/appkit/image_view.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/color.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/image.h"

namespace appkit {

RT_DEFINE_CLASS(NSImageView, NSView, "image", "setImage:", "imageScaling", "setImageScaling:", "contentTintColor",
                "setContentTintColor:", "isEditable", "setEditable:")
RT_DEFINE_CLASS(NSProgressIndicator, NSView, "style", "setStyle:", "isIndeterminate", "setIndeterminate:",
                "minValue", "setMinValue:", "maxValue", "setMaxValue:", "doubleValue", "setDoubleValue:",
                "startAnimation:", "stopAnimation:", "isDisplayedWhenStopped", "setDisplayedWhenStopped:")

std::shared_ptr<NSImageView> NSImageView::imageViewWithImage(std::shared_ptr<NSImage> image) {
  auto view = std::make_shared<NSImageView>();
  view->setImage(std::move(image));
  // Only a non-null image sizes the frame; a null image leaves the default frame as it is.
  if (view->image()) view->setFrameSize(view->image()->size());
  return view;
}

void NSImageView::setImage(std::shared_ptr<NSImage> image) {
  image_ = std::move(image);
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

gfx::Rect NSImageView::imageRect() const {
  gfx::Rect b = bounds();
  // An empty image size would make the fit ratio divide by zero, so an empty rect is returned here
  // and drawRect then draws nothing.
  if (!image_ || image_->size().isEmpty()) return {};
  gfx::Size s = image_->size();
  gfx::Size drawn = s;
  // The largest scale that fits both axes: bounds 100×50 with image 200×50 gives min(0.5, 1) =
  // 0.5, so proportional modes draw it 100×25.
  double fit = std::min(b.width / s.width, b.height / s.height);
  switch (scaling_) {
    case NSImageScaling::AxesIndependently: return b;
    case NSImageScaling::None: break;
    case NSImageScaling::ProportionallyDown:
      // Only shrinks: for bounds 400×300 at the origin and image 200×50, fit is 2, so the image
      // stays 200×50 and lands at (100, 125).
      if (fit < 1) drawn = {s.width * fit, s.height * fit};
      break;
    case NSImageScaling::ProportionallyUpOrDown: drawn = {s.width * fit, s.height * fit}; break;
  }
  return {b.midX() - drawn.width / 2, b.midY() - drawn.height / 2, drawn.width, drawn.height};
}

gfx::Size NSImageView::intrinsicContentSize() const {
  // With no image the view reports no intrinsic metric on either axis, so layout does not size it
  // from content.
  return image_ ? image_->size() : gfx::Size{NSViewNoIntrinsicMetric, NSViewNoIntrinsicMetric};
}

void NSImageView::drawRect(gfx::Context& context, const gfx::Rect&) {
  if (!image_) return;
  gfx::Rect r = imageRect();
  if (r.isEmpty()) return;
  if (tint_) {
    // The scale is at least 1, so the bitmap is never requested at zero scale even if the context
    // reports one.
    int scale = std::max(1, context.bitmap().scale());
    context.drawImage(gfx::tinted(image_->bitmapRepresentation(scale), tint_->CGColor()), r);
    return;
  }
  image_->drawInRect(context, r);
}

void NSProgressIndicator::drawRect(gfx::Context& context, const gfx::Rect&) {
  // A stopped indicator that is not displayed when stopped draws nothing at all.
  if (!animating_ && !displayedWhenStopped_) return;
  const auto& colors = systemColors(*this);
  gfx::Rect b = bounds();
  if (style_ == NSProgressIndicatorStyle::Spinning) {
    // The diameter is 2 less than the shorter side, leaving room for the 2-wide stroke: for 32×20
    // bounds the circle is 18 across.
    double d = std::min(b.width, b.height) - 2;
    gfx::Rect circle{b.midX() - d / 2, b.midY() - d / 2, d, d};
    context.setStrokeColor(colors.controlBorder);
    context.setLineWidth(2);
    context.strokeEllipse(circle);
    if (animating_) {
      context.setStrokeColor(colors.secondaryLabel);
      context.strokeLine({circle.midX(), circle.midY()}, {circle.midX(), circle.y});
    }
    return;
  }
  // A 6-high track with radius 3 is a full pill, centred vertically across the whole width.
  gfx::Rect track{b.x, b.midY() - 3, b.width, 6};
  context.setFillColor(colors.controlBorder);
  context.fillRoundedRect(track, 3);
  // Indeterminate shows a fixed 30% while animating and nothing when stopped. Determinate maps the
  // value into the range: with min 0, max 100 and value 25 the fraction is 0.25. An empty or
  // inverted range gives 0, and out-of-range values clamp to 0…1.
  double fraction = indeterminate_ ? (animating_ ? 0.3 : 0)
                                   : std::clamp(max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0, 0.0, 1.0);
  if (fraction <= 0) return;
  context.setFillColor(colors.accent);
  context.fillRoundedRect({track.x, track.y, track.width * fraction, track.height}, 3);
}

}  // namespace appkit
