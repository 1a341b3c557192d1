// Magnification of scroll views and clip-view bounds notices.
#include <algorithm>
#include <optional>

#include "platform/appkit/animation.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/scroll_view.h"
#include "platform/foundation/notification_center.h"

namespace appkit {

void NSScrollView::setMagnification(double magnification) { magnify(magnification, std::nullopt); }

void NSScrollView::setMagnification(double magnification, gfx::Point centre) { magnify(magnification, centre); }

void NSScrollView::magnify(double magnification, std::optional<gfx::Point> centre) {
  double clamped = std::clamp(magnification, minMagnification, maxMagnification);
  if (clamped == magnification_ || clamped <= 0) return;
  auto clip = contentView();
  gfx::Point origin = clip->bounds().origin();
  // The centre keeps its place on screen: its distance from the visible
  // origin shrinks or grows with the zoom.
  double ratio = magnification_ / clamped;
  if (centre) origin = {centre->x - (centre->x - origin.x) * ratio, centre->y - (centre->y - origin.y) * ratio};
  magnification_ = clamped;
  const gfx::Point before = clip->bounds().origin();
  clip->setBoundsScale(clamped);
  // The visible size changed, so the clip view's limits (or centring) apply anew.
  clip->scrollToPoint(origin);
  // The bounds changed size: where the origin stayed, the scroll said nothing.
  if (clip->bounds().origin() == before && clip->postsBoundsChangedNotifications)
    ns::NotificationCenter::defaultCenter().post(NSViewBoundsDidChangeNotification, clip);
  didChangeValueForKey(*this, "magnification");
}

void NSScrollView::magnifyToFitRect(const gfx::Rect& rect) {
  auto clip = contentView();
  gfx::Size size = clip->frame().size();
  if (rect.width > 0 && rect.height > 0) setMagnification(std::min(size.width / rect.width, size.height / rect.height));
  gfx::Size visible = clip->bounds().size();
  clip->scrollToPoint({rect.midX() - visible.width / 2, rect.midY() - visible.height / 2});
}

void NSClipView::setBoundsOrigin(gfx::Point origin) {
  bool changed = origin.x != bounds().x || origin.y != bounds().y;
  NSView::setBoundsOrigin(origin);
  if (changed && postsBoundsChangedNotifications)
    ns::NotificationCenter::defaultCenter().post(NSViewBoundsDidChangeNotification, shared_from_this());
}

void NSViewAnimator::setMagnification(double magnification, gfx::Point centre) {
  auto scroll = std::dynamic_pointer_cast<NSScrollView>(view_);
  if (!scroll) return;
  animateProperty(view_, "magnification", {scroll->magnification()}, {magnification},
                  [centre](NSView& view, const AnimationValues& values) {
                    static_cast<NSScrollView&>(view).setMagnification(values[0], centre);
                  });
}

}  // namespace appkit
