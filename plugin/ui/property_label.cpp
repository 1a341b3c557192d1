#include "plugin/ui/property_label.h"

namespace zelto {
namespace {

bool draggingPropertyValue = false;

}  // namespace

RT_DEFINE_CLASS(TPPropertyLabel, rt::Object)

bool TPPropertyLabel::isDraggingPropertyValue() { return draggingPropertyValue; }

void TPPropertyLabel::setDraggingPropertyValue(bool dragging) { draggingPropertyValue = dragging; }

}  // namespace zelto
