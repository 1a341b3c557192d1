#include "platform/appkit/event.h"

#include <atomic>

namespace appkit {

RT_DEFINE_CLASS(NSEvent, rt::Object, "type", "locationInWindow", "modifierFlags")

namespace {
std::atomic<std::uint64_t> gPressedButtons{0};
}

std::uint64_t NSEvent::pressedMouseButtons() { return gPressedButtons.load(); }
void NSEvent::setPressedMouseButtons(std::uint64_t mask) { gPressedButtons.store(mask); }

}  // namespace appkit
