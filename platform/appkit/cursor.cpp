/*
 * Keeps one shared cursor object per name, created on first request, and records the current
 * cursor through a weak reference. `currentCursor` falls back to the arrow when nothing is set or
 * the set cursor has expired. Tracking areas store their rectangle, options, weakly held owner and
 * user info. Their inside flag starts true only when `NSTrackingAssumeInside` is among the
 * options.
 */
#include "platform/appkit/cursor.h"

#include <map>

#include "platform/appkit/responder.h"

namespace appkit {

RT_DEFINE_CLASS(NSCursor, rt::Object, "set", "push", "pop")
RT_DEFINE_CLASS(NSTrackingArea, rt::Object, "rect", "options", "owner", "userInfo")

namespace {
// Weak, so setting a cursor does not keep it alive; a cursor built outside `named` expires with
// its last owner, and `currentCursor` then reports the arrow.
std::weak_ptr<NSCursor> gCurrent;
}

std::shared_ptr<NSCursor> NSCursor::named(const std::string& name) {
  // Allocated with new and never deleted, so the map outlives static destruction; entries are
  // never removed, so a name always yields the same object.
  static auto* cursors = new std::map<std::string, std::shared_ptr<NSCursor>>;
  // operator[] inserts an empty pointer for an unseen name, which the next line fills.
  auto& c = (*cursors)[name];
  if (!c) c = std::make_shared<NSCursor>(name);
  return c;
}

std::shared_ptr<NSCursor> NSCursor::arrowCursor() { return named("arrow"); }
std::shared_ptr<NSCursor> NSCursor::IBeamCursor() { return named("IBeam"); }
std::shared_ptr<NSCursor> NSCursor::pointingHandCursor() { return named("pointingHand"); }
std::shared_ptr<NSCursor> NSCursor::resizeLeftRightCursor() { return named("resizeLeftRight"); }
std::shared_ptr<NSCursor> NSCursor::resizeUpDownCursor() { return named("resizeUpDown"); }
std::shared_ptr<NSCursor> NSCursor::crosshairCursor() { return named("crosshair"); }
std::shared_ptr<NSCursor> NSCursor::openHandCursor() { return named("openHand"); }
std::shared_ptr<NSCursor> NSCursor::closedHandCursor() { return named("closedHand"); }

std::shared_ptr<NSCursor> NSCursor::currentCursor() {
  auto c = gCurrent.lock();
  return c ? c : arrowCursor();
}

void NSCursor::set() { gCurrent = std::static_pointer_cast<NSCursor>(shared_from_this()); }

NSTrackingArea::NSTrackingArea(gfx::Rect rect, NSTrackingAreaOptions options,
                               const std::shared_ptr<NSResponder>& owner, rt::Value userInfo)
    : rect_(rect), options_(options), owner_(owner), userInfo_(std::move(userInfo)), inside_(options & NSTrackingAssumeInside) {}

}  // namespace appkit

#include "platform/appkit/image_cursor.h"

namespace appkit {
RT_DEFINE_CLASS(NSImageCursor, NSCursor, "image", "hotSpot")
}  // namespace appkit
