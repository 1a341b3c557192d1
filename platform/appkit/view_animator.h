#pragma once
// A view's standard animator as an object: what `animator` answers when the
// caller needs to keep it, compare it, or give it stored animations.
//
// Contract:
// - `animatorFor` answers the same object for a view for as long as
//   anybody holds it; the animator holds its view weakly, so keeping the
//   animator never keeps the view (a view that owns a wrapper of its own
//   animator is still freed with its tree).
// - A property set through the animator animates from the value `from` to
//   `to` with the animation stored under its key in `animations` when there
//   is one, else with the current group's duration and curve
//   (animation.h). Custom properties are animated by calling their setter
//   (`write`) for every intermediate value.
// - `perform` passes any other message to the view unchanged.
#include <map>
#include <memory>
#include <string>

#include "platform/appkit/animation.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace appkit {

class NSView;
class CABasicAnimation;

class NSAnimator : public rt::Object {
  RT_CLASS(NSAnimator)
 public:
  using Animations = std::map<std::string, std::shared_ptr<CABasicAnimation>>;

  static std::shared_ptr<NSAnimator> animatorFor(const std::shared_ptr<NSView>& view);
  explicit NSAnimator(const std::shared_ptr<NSView>& view) : view_(view) {}

  std::shared_ptr<NSView> view() const { return view_.lock(); }
  const Animations& animations() const { return animations_; }
  void setAnimations(Animations animations) { animations_ = std::move(animations); }

  void animate(const std::string& key, AnimationValues from, AnimationValues to, AnimationWriter write);
  void setAlphaValue(double alpha);
  void setFrame(const gfx::Rect& frame);
  template <class F>
  void perform(F&& message) {
    if (auto v = view()) message(*v);
  }

 private:
  std::weak_ptr<NSView> view_;
  Animations animations_;
};

}  // namespace appkit
