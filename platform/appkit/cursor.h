#pragma once
// Cursors and tracking areas.
//
// Contract: cursors are shared named objects; `set` makes one current.
// The window sets the cursor from the cursor rectangles of the view under
// the mouse (the arrow where there is none). A tracking area keeps the
// rectangle it was made with (unless it follows the visible rectangle) and
// tells its owner, held weakly, when the mouse enters and leaves it. Added
// to a view in a window, it starts inside when the pointer is over it
// (always with `NSTrackingAssumeInside`), and reports only the change
// from there.
#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace appkit {

class NSResponder;

class NSCursor : public rt::Object {
  RT_CLASS(NSCursor)
 public:
  explicit NSCursor(std::string name) : name_(std::move(name)) {}
  static std::shared_ptr<NSCursor> arrowCursor();
  static std::shared_ptr<NSCursor> IBeamCursor();
  static std::shared_ptr<NSCursor> pointingHandCursor();
  static std::shared_ptr<NSCursor> resizeLeftRightCursor();
  static std::shared_ptr<NSCursor> resizeUpDownCursor();
  static std::shared_ptr<NSCursor> crosshairCursor();
  static std::shared_ptr<NSCursor> openHandCursor();
  static std::shared_ptr<NSCursor> closedHandCursor();
  static std::shared_ptr<NSCursor> currentCursor();

  const std::string& name() const { return name_; }
  void set();

 private:
  static std::shared_ptr<NSCursor> named(const std::string& name);
  std::string name_;
};

using NSTrackingAreaOptions = unsigned long;
inline constexpr NSTrackingAreaOptions NSTrackingMouseEnteredAndExited = 0x01;
inline constexpr NSTrackingAreaOptions NSTrackingMouseMoved = 0x02;
inline constexpr NSTrackingAreaOptions NSTrackingCursorUpdate = 0x04;
inline constexpr NSTrackingAreaOptions NSTrackingActiveWhenFirstResponder = 0x10;
inline constexpr NSTrackingAreaOptions NSTrackingActiveInKeyWindow = 0x20;
inline constexpr NSTrackingAreaOptions NSTrackingActiveInActiveApp = 0x40;
inline constexpr NSTrackingAreaOptions NSTrackingActiveAlways = 0x80;
inline constexpr NSTrackingAreaOptions NSTrackingAssumeInside = 0x100;
inline constexpr NSTrackingAreaOptions NSTrackingInVisibleRect = 0x200;
inline constexpr NSTrackingAreaOptions NSTrackingEnabledDuringMouseDrag = 0x400;

class NSTrackingArea : public rt::Object {
  RT_CLASS(NSTrackingArea)
 public:
  NSTrackingArea(gfx::Rect rect, NSTrackingAreaOptions options, const std::shared_ptr<NSResponder>& owner,
                 rt::Value userInfo = {});

  const gfx::Rect& rect() const { return rect_; }
  NSTrackingAreaOptions options() const { return options_; }
  std::shared_ptr<NSResponder> owner() const { return owner_.lock(); }
  const rt::Value& userInfo() const { return userInfo_; }

  // Window bookkeeping: whether the mouse was inside at the last event.
  bool mouseInside() const { return inside_; }
  void setMouseInside(bool inside) { inside_ = inside; }

 private:
  gfx::Rect rect_;
  NSTrackingAreaOptions options_;
  std::weak_ptr<NSResponder> owner_;
  rt::Value userInfo_;
  bool inside_ = false;
};

}  // namespace appkit
