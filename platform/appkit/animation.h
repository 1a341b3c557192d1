#pragma once
// Animations on the run loop's clock.
//
// Contract: inside `runAnimationGroup` changes made through a view's
// `animator` move from the current value to the new one over the group's
// duration (linear), stepped by a timer on the main run loop (60 per
// second), so a test advances the virtual clock and reads the values in
// between. A new animation of the same property of the same view replaces
// the running one from the value reached. The group's completion runs once,
// on the first turn after its duration has passed. A duration of 0 (or an
// animator used outside a group with `allowsImplicitAnimation` off) sets
// the value at once.
#include <functional>
#include <memory>

#include "platform/graphics/geometry.h"

namespace appkit {

class NSView;

class NSAnimationContext {
 public:
  static void runAnimationGroup(const std::function<void(NSAnimationContext&)>& changes,
                                std::function<void()> completion = {});
  // The innermost group being set up; outside a group, the default context.
  static NSAnimationContext& currentContext();

  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds < 0 ? 0 : seconds; }
  bool allowsImplicitAnimation() const { return implicit_; }
  void setAllowsImplicitAnimation(bool on) { implicit_ = on; }

  // How many property animations are running now.
  static std::size_t runningAnimations();
  // Tests: stop every animation where it is, dropping completions.
  static void reset();

 private:
  double duration_ = 0.25;
  bool implicit_ = false;
  bool inGroup_ = false;
};

// The animating proxy of a view (`animator(view)`).
class NSViewAnimator {
 public:
  explicit NSViewAnimator(std::shared_ptr<NSView> view) : view_(std::move(view)) {}
  void setAlphaValue(double alpha);
  void setFrame(const gfx::Rect& frame);
  void setFrameOrigin(gfx::Point origin);
  void setFrameSize(gfx::Size size);

 private:
  std::shared_ptr<NSView> view_;
};

inline NSViewAnimator animator(const std::shared_ptr<NSView>& view) { return NSViewAnimator(view); }

}  // namespace appkit
