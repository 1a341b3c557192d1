#include "plugin/ui/property_label.h"

#include <cmath>

#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/host/flags.h"
#include "plugin/ui/suffix_text_field.h"

namespace zelto {
namespace {

// A press held still this long scrubs at its first movement.
constexpr double kHoldToDragSeconds = 1;
// Movement beyond this many points turns a press into a drag.
constexpr double kDragDistance = 2;

}  // namespace

RT_DEFINE_CLASS(TPPropertyLabel, appkit::NSTextField, "dragToChangeValue", "setDragToChangeValue:", "dragValueStep",
                "setDragValueStep:", "allowsNegative", "setAllowsNegative:", "relatedTextField",
                "setRelatedTextField:", "clickDelegate", "setClickDelegate:", "mouseDown:", "mouseDragged:",
                "mouseUp:", "resetCursorRects", "acceptsFirstMouse:")

TPPropertyLabel::TPPropertyLabel(gfx::Rect frame) : NSTextField(frame) {}

bool TPPropertyLabel::isDraggingPropertyValue() { return tp_isDraggingPropertyValue; }

void TPPropertyLabel::setDraggingPropertyValue(bool dragging) { tp_isDraggingPropertyValue = dragging; }

void TPPropertyLabel::awakeFromNib() {
  NSTextField::awakeFromNib();
  if (dragValueStep_ == 0) dragValueStep_ = 1;
  if (auto w = window()) w->invalidateCursorRectsForView(*this);
}

void TPPropertyLabel::resetCursorRects() {
  if (!dragToChangeValue_) return;
  discardCursorRects();
  addCursorRect(bounds(), appkit::NSCursor::resizeLeftRightCursor());
}

bool TPPropertyLabel::acceptsFirstMouse(const appkit::NSEvent* event) const {
  if (mouseDownTime_) return true;
  return event && bounds().contains(event->locationInView(this));
}

void TPPropertyLabel::mouseDown(appkit::NSEvent& event) {
  mouseDownLocation_ = event.locationInView(this);
  lastDragLocation_ = mouseDownLocation_;
  mouseDownTime_ = ns::Clock::now();
  didDrag_ = false;
  appkit::NSCursor::resizeLeftRightCursor()->set();
  setDraggingPropertyValue(true);
}

void TPPropertyLabel::mouseDragged(appkit::NSEvent& event) {
  gfx::Point p = event.locationInView(this);
  if (!didDrag_) {
    // Measured from the last applied location, so it fires one event after
    // the pointer went past the distance.
    if (std::fabs(lastDragLocation_.x - mouseDownLocation_.x) > kDragDistance)
      didDrag_ = true;
    else if (mouseDownTime_ && ns::Clock::now() - *mouseDownTime_ > kHoldToDragSeconds)
      didDrag_ = true;
  }
  if (!dragToChangeValue_) didDrag_ = false;
  if (didDrag_) {
    float dx = std::round(static_cast<float>(p.x - lastDragLocation_.x));
    float delta = static_cast<float>(dragValueStep_) * dx;
    auto field = relatedTextField();
    float value = (field ? field->floatValue() : 0.0f) + delta;
    bool clamped = false;
    if (!allowsNegative_ && value < 0) {
      value = 0;
      clamped = true;
    }
    if (field) {
      field->setFloatValue(value);
      field->notifyAboutChange();
    }
    // Sub-point movements accumulate until they round to a whole point;
    // while clamped at 0 the anchor stays where the clamping began.
    if (delta == 0 || clamped) return;
  }
  lastDragLocation_ = p;
}

void TPPropertyLabel::mouseUp(appkit::NSEvent&) {
  if (!didDrag_) {
    if (auto d = clickDelegate()) d->propertyLabelClicked(*this);
  }
  didDrag_ = false;
  mouseDownTime_.reset();
  appkit::NSCursor::arrowCursor()->set();
  setDraggingPropertyValue(false);
}

}  // namespace zelto
