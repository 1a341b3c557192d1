#include "platform/appkit/view_animator.h"

#include <algorithm>
#include <unordered_map>

#include "platform/appkit/media_timing.h"
#include "platform/appkit/view.h"

namespace appkit {

RT_DEFINE_CLASS(NSAnimator, rt::Object, "animations", "setAnimations:", "setAlphaValue:", "setFrame:")

std::shared_ptr<NSAnimator> NSAnimator::animatorFor(const std::shared_ptr<NSView>& view) {
  if (!view) return nullptr;
  // Weak entries: the animator lives as long as its holders, not the table.
  static auto* table = new std::unordered_map<const NSView*, std::weak_ptr<NSAnimator>>;
  auto& entry = (*table)[view.get()];
  auto animator = entry.lock();
  if (!animator || animator->view() != view) {
    animator = std::make_shared<NSAnimator>(view);
    entry = animator;
  }
  // Sweep gone entries only when the table has doubled, so a large tree of
  // views does not pay a scan per call.
  static std::size_t nextSweep = 256;
  if (table->size() > nextSweep) {
    std::erase_if(*table, [](const auto& e) { return e.second.expired(); });
    nextSweep = std::max<std::size_t>(256, table->size() * 2);
  }
  return animator;
}

void NSAnimator::animate(const std::string& key, AnimationValues from, AnimationValues to, AnimationWriter write) {
  auto v = view();
  if (!v) return;
  auto stored = animations_.find(key);
  animateProperty(v, key, std::move(from), std::move(to), std::move(write),
                  stored == animations_.end() ? nullptr : stored->second);
}

void NSAnimator::setAlphaValue(double alpha) {
  if (auto v = view())
    animate("alphaValue", {v->alphaValue()}, {alpha}, [](NSView& w, const AnimationValues& x) { w.setAlphaValue(x[0]); });
}

void NSAnimator::setFrame(const gfx::Rect& frame) {
  auto v = view();
  if (!v) return;
  gfx::Rect f = v->unrotatedFrame();
  animate("frame", {f.x, f.y, f.width, f.height}, {frame.x, frame.y, frame.width, frame.height},
          [](NSView& w, const AnimationValues& x) { w.setFrame({x[0], x[1], x[2], x[3]}); });
}

}  // namespace appkit
