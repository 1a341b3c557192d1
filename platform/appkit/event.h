#pragma once
// Input events of the headless UI kit: mouse, key and scroll events with
// modifier flags, made by tests and the simulator and delivered through
// `NSWindow::sendEvent`.
//
// Contract: `pressedMouseButtons` is a bit mask (bit 0 the left button,
// bit 1 the right, bit n button n), 0 when no button is down. It reads what
// the last `setPressedMouseButtons` wrote; any thread may read it.
// Locations are in window coordinates (y up); `locationInView` converts.
// The timestamp is the run loop clock's time when the event was made.
// `mouseLocation` is main-thread state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace appkit {

class NSView;
class NSWindow;
class NSTrackingArea;

enum class NSEventType {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  MouseMoved = 5,
  LeftMouseDragged = 6,
  MouseEntered = 8,
  MouseExited = 9,
  KeyDown = 10,
  KeyUp = 11,
  FlagsChanged = 12,
  Rotate = 18,
  BeginGesture = 19,
  EndGesture = 20,
  ScrollWheel = 22,
  Gesture = 29,
  Magnify = 30,
  Swipe = 31,
};

using NSEventModifierFlags = std::uint64_t;
inline constexpr NSEventModifierFlags NSEventModifierFlagCapsLock = 1 << 16;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1 << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1 << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1 << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1 << 20;
inline constexpr NSEventModifierFlags NSEventModifierFlagFunction = 1 << 23;
inline constexpr NSEventModifierFlags NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000ULL;

// Characters of the function keys (UTF-8 of the private-use code points).
inline constexpr const char* NSUpArrowFunctionKey = "\xEF\x9C\x80";     // U+F700
inline constexpr const char* NSDownArrowFunctionKey = "\xEF\x9C\x81";   // U+F701
inline constexpr const char* NSLeftArrowFunctionKey = "\xEF\x9C\x82";   // U+F702
inline constexpr const char* NSRightArrowFunctionKey = "\xEF\x9C\x83";  // U+F703

// Key codes of the keys the kit reacts to.
inline constexpr unsigned short kVK_Return = 36;
inline constexpr unsigned short kVK_Tab = 48;
inline constexpr unsigned short kVK_Space = 49;
inline constexpr unsigned short kVK_Delete = 51;
inline constexpr unsigned short kVK_Escape = 53;
inline constexpr unsigned short kVK_LeftArrow = 123;
inline constexpr unsigned short kVK_RightArrow = 124;
inline constexpr unsigned short kVK_DownArrow = 125;
inline constexpr unsigned short kVK_UpArrow = 126;

class NSEvent : public rt::Object {
  RT_CLASS(NSEvent)
 public:
  static std::uint64_t pressedMouseButtons();
  static void setPressedMouseButtons(std::uint64_t mask);
  // The modifier keys held now (what the last event delivered carried).
  static NSEventModifierFlags modifierFlagsNow();
  // Where the pointer is on the screen, as the last mouse event a window
  // delivered left it; none before the first (`NSApplication::reset` forgets it).
  static std::optional<gfx::Point> mouseLocation();
  static void setMouseLocation(std::optional<gfx::Point> location);

  static std::shared_ptr<NSEvent> mouseEvent(NSEventType type, gfx::Point locationInWindow,
                                             NSEventModifierFlags flags = 0, long clickCount = 1,
                                             const std::shared_ptr<NSWindow>& window = nullptr);
  // `characters` as typed; without modifiers applied they are the same
  // unless given. Arrow keys get their key code from their character.
  static std::shared_ptr<NSEvent> keyEvent(NSEventType type, std::string characters, unsigned short keyCode = 0,
                                           NSEventModifierFlags flags = 0, std::string charactersIgnoringModifiers = {},
                                           const std::shared_ptr<NSWindow>& window = nullptr);
  static std::shared_ptr<NSEvent> scrollEvent(gfx::Point locationInWindow, double deltaX, double deltaY,
                                              NSEventModifierFlags flags = 0,
                                              const std::shared_ptr<NSWindow>& window = nullptr);

  NSEventType type() const { return type_; }
  gfx::Point locationInWindow() const { return location_; }
  NSEventModifierFlags modifierFlags() const { return flags_; }
  long clickCount() const { return clickCount_; }
  double timestamp() const { return timestamp_; }
  std::shared_ptr<NSWindow> window() const { return window_.lock(); }
  void setWindow(const std::shared_ptr<NSWindow>& window) { window_ = window; }

  const std::string& characters() const { return characters_; }
  const std::string& charactersIgnoringModifiers() const { return charactersIgnoringModifiers_; }
  unsigned short keyCode() const { return keyCode_; }

  double deltaX() const { return deltaX_; }
  double deltaY() const { return deltaY_; }
  double scrollingDeltaX() const { return deltaX_; }
  double scrollingDeltaY() const { return deltaY_; }

  // Entered / exited events: the area that fired and its user info.
  std::shared_ptr<NSTrackingArea> trackingArea() const { return trackingArea_.lock(); }
  void setTrackingArea(const std::shared_ptr<NSTrackingArea>& area) { trackingArea_ = area; }

  // The location in `view`'s coordinates (window coordinates for null).
  gfx::Point locationInView(const NSView* view) const;

 private:
  NSEventType type_ = NSEventType::MouseMoved;
  gfx::Point location_;
  NSEventModifierFlags flags_ = 0;
  long clickCount_ = 0;
  double timestamp_ = 0;
  std::weak_ptr<NSWindow> window_;
  std::string characters_;
  std::string charactersIgnoringModifiers_;
  unsigned short keyCode_ = 0;
  double deltaX_ = 0;
  double deltaY_ = 0;
  std::weak_ptr<NSTrackingArea> trackingArea_;
};

}  // namespace appkit
