/*
 * Builds mouse, key and scroll events stamped with the run loop clock. Also holds process-wide
 * input state: the pressed-button mask and modifiers in atomics, and the pointer location in a
 * plain optional. Each factory overwrites the shared modifiers with the new event's flags, so
 * `modifierFlagsNow` follows the most recently created event. Key events without a key code derive
 * one from their unmodified characters.
 */
#include "platform/appkit/event.h"

#include <atomic>

#include "platform/appkit/view.h"
#include "platform/foundation/run_loop.h"

namespace appkit {

RT_DEFINE_CLASS(NSEvent, rt::Object, "type", "locationInWindow", "modifierFlags", "clickCount", "timestamp",
                "window", "characters", "charactersIgnoringModifiers", "keyCode", "deltaX", "deltaY",
                "scrollingDeltaX", "scrollingDeltaY", "trackingArea", "locationInView:")

namespace {
std::atomic<std::uint64_t> gPressedButtons{0};
std::atomic<NSEventModifierFlags> gModifiers{0};
std::optional<gfx::Point> gMouseLocation;
}  // namespace

std::optional<gfx::Point> NSEvent::mouseLocation() { return gMouseLocation; }
void NSEvent::setMouseLocation(std::optional<gfx::Point> location) { gMouseLocation = location; }

std::uint64_t NSEvent::pressedMouseButtons() { return gPressedButtons.load(); }
void NSEvent::setPressedMouseButtons(std::uint64_t mask) { gPressedButtons.store(mask); }
NSEventModifierFlags NSEvent::modifierFlagsNow() { return gModifiers.load(); }

std::shared_ptr<NSEvent> NSEvent::mouseEvent(NSEventType type, gfx::Point locationInWindow, NSEventModifierFlags flags,
                                             long clickCount, const std::shared_ptr<NSWindow>& window) {
  auto e = std::make_shared<NSEvent>();
  e->type_ = type;
  e->location_ = locationInWindow;
  e->flags_ = flags;
  e->clickCount_ = clickCount;
  e->timestamp_ = ns::Clock::now();
  e->window_ = window;
  // Updated when the event is made, whether or not it is ever delivered.
  gModifiers = flags;
  return e;
}

std::shared_ptr<NSEvent> NSEvent::keyEvent(NSEventType type, std::string characters, unsigned short keyCode,
                                           NSEventModifierFlags flags, std::string charactersIgnoringModifiers,
                                           const std::shared_ptr<NSWindow>& window) {
  auto e = std::make_shared<NSEvent>();
  e->type_ = type;
  e->flags_ = flags;
  e->timestamp_ = ns::Clock::now();
  e->window_ = window;
  // Copied rather than moved because `characters` is still needed; it is moved into the event only
  // after the key code lookup.
  e->charactersIgnoringModifiers_ = charactersIgnoringModifiers.empty() ? characters : std::move(charactersIgnoringModifiers);
  // A zero key code counts as not given; only arrows, Return, Tab, Escape and Delete get one, e.g.
  // "\r" becomes `kVK_Return` (36), and any other character keeps 0.
  if (keyCode == 0) {
    const std::string& c = e->charactersIgnoringModifiers_;
    if (c == NSUpArrowFunctionKey) keyCode = kVK_UpArrow;
    else if (c == NSDownArrowFunctionKey) keyCode = kVK_DownArrow;
    else if (c == NSLeftArrowFunctionKey) keyCode = kVK_LeftArrow;
    else if (c == NSRightArrowFunctionKey) keyCode = kVK_RightArrow;
    else if (c == "\r") keyCode = kVK_Return;
    else if (c == "\t") keyCode = kVK_Tab;
    else if (c == "\x1b") keyCode = kVK_Escape;
    else if (c == "\x7f") keyCode = kVK_Delete;
  }
  e->characters_ = std::move(characters);
  e->keyCode_ = keyCode;
  gModifiers = flags;
  return e;
}

std::shared_ptr<NSEvent> NSEvent::scrollEvent(gfx::Point locationInWindow, double deltaX, double deltaY,
                                              NSEventModifierFlags flags, const std::shared_ptr<NSWindow>& window) {
  // Made through `mouseEvent` with a click count of 0, so scrolling also updates the shared
  // modifiers; both the plain and scrolling deltas read these values.
  auto e = mouseEvent(NSEventType::ScrollWheel, locationInWindow, flags, 0, window);
  e->deltaX_ = deltaX;
  e->deltaY_ = deltaY;
  return e;
}

gfx::Point NSEvent::locationInView(const NSView* view) const {
  // Converting from nullptr treats the location as window coordinates.
  return view ? view->convertPoint(location_, nullptr) : location_;
}

}  // namespace appkit
