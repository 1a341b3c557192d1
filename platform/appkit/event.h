#pragma once
// Input events of the headless UI kit. For now only the mouse state that
// the host stand-in's user actions drive.
//
// Contract: `pressedMouseButtons` is a bit mask (bit 0 the left button,
// bit 1 the right, bit n button n), 0 when no button is down. It reads what
// the last `setPressedMouseButtons` wrote; any thread may read it.
#include <cstdint>

#include "platform/runtime/object.h"

namespace appkit {

class NSEvent : public rt::Object {
  RT_CLASS(NSEvent)
 public:
  static std::uint64_t pressedMouseButtons();
  static void setPressedMouseButtons(std::uint64_t mask);
};

}  // namespace appkit
