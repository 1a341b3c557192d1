/*
 * Implements a slider whose value is kept only as the control's string value, formatted from a
 * double clamped between min and max. Setting either limit re-clamps the current value. Mouse
 * tracking maps the pointer's x across the bounds linearly onto the range. The action is sent
 * while dragging only when the slider is continuous, and on the mouse-up that ends tracking.
 */
#include "platform/appkit/slider.h"

#include <algorithm>
#include <cstdio>

#include "platform/appkit/event.h"
#include "platform/graphics/context.h"

namespace appkit {

RT_DEFINE_CLASS(NSSlider, NSControl, "minValue", "setMinValue:", "maxValue", "setMaxValue:", "doubleValue",
                "setDoubleValue:")

NSSlider::NSSlider(gfx::Rect frame) : NSControl(frame) { NSControl::setStringValue("0"); }

void NSSlider::setMinValue(double value) {
  min_ = value;
  // Re-clamps the stored value into the new range.
  setDoubleValue(doubleValue());
}

void NSSlider::setMaxValue(double value) {
  max_ = value;
  setDoubleValue(doubleValue());
}

void NSSlider::setDoubleValue(double value) {
  // Ordering the limits lets min be greater than max without std::clamp's precondition failing.
  double low = std::min(min_, max_), high = std::max(min_, max_);
  char text[64];
  // Uses up to 15 significant digits, so 0.5 is stored as "0.5" and 3 as "3".
  std::snprintf(text, sizeof text, "%.15g", std::clamp(value, low, high));
  NSControl::setStringValue(text);
}

// Text setters go through the same clamp as numeric ones.
void NSSlider::setStringValue(const std::string& value) { setDoubleValue(leadingNumber(value)); }

void NSSlider::dragToValue(double value) {
  // A disabled slider ignores drags, and no action is sent.
  if (!isEnabled()) return;
  setDoubleValue(value);
  sendAction();
}

double NSSlider::valueAtWindowPoint(gfx::Point point) const {
  gfx::Point local = convertPoint(point, nullptr);
  double width = bounds().width;
  // Example: width 200, local x 50, range 0 to 10 gives a fraction of 0.25 and a value of 2.5.
  // Points outside the bounds clamp to the ends, and a zero width gives min.
  double fraction = width > 0 ? std::clamp(local.x / width, 0.0, 1.0) : 0;
  return min_ + (max_ - min_) * fraction;
}

void NSSlider::track(NSEvent& event, bool last) {
  setDoubleValue(valueAtWindowPoint(event.locationInWindow()));
  // Non-continuous sliders send the action only on release.
  if (isContinuous() || last) sendAction();
}

void NSSlider::mouseDown(NSEvent& event) {
  if (!isEnabled()) return;
  // Set only after the enabled check, so drags and releases that follow a press on a disabled
  // slider are ignored.
  tracking_ = true;
  track(event, false);
}

void NSSlider::mouseDragged(NSEvent& event) {
  if (tracking_) track(event, false);
}

void NSSlider::mouseUp(NSEvent& event) {
  if (!tracking_) return;
  tracking_ = false;
  track(event, true);
}

void NSSlider::drawRect(gfx::Context& context, const gfx::Rect&) {
  gfx::Rect b = bounds();
  double mid = b.y + b.height / 2;
  context.setLineWidth(2);
  context.setStrokeColor(gfx::Color::fromRGB255(180, 180, 180));
  context.strokeLine({b.x, mid}, {b.x + b.width, mid});
  double span = max_ - min_;
  // The knob's x is the value's fraction of the span across the width; an empty span puts the knob
  // at the left edge.
  double x = b.x + (span != 0 ? (doubleValue() - min_) / span : 0) * b.width;
  context.setFillColor(isEnabled() ? gfx::Color::white() : gfx::Color::fromRGB255(220, 220, 220));
  context.fillEllipse({x - 6, mid - 6, 12, 12});
  context.setStrokeColor(gfx::Color::fromRGB255(120, 120, 120));
  context.strokeEllipse({x - 6, mid - 6, 12, 12});
}

}  // namespace appkit
