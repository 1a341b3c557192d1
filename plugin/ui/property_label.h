#pragma once
// The numeric labels of the panels whose value the user changes by
// dragging. While one is dragged, layouts run although a mouse button is
// down, so the drag shows its effect live.
#include "platform/runtime/object.h"

namespace zelto {

class TPPropertyLabel : public rt::Object {
  RT_CLASS(TPPropertyLabel)
 public:
  static bool isDraggingPropertyValue();
  // Set by a label from mouse-down to mouse-up of a value drag.
  static void setDraggingPropertyValue(bool dragging);
};

}  // namespace zelto
