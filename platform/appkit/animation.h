#pragma once
// Animations on the run loop's clock.
//
// Contract: inside `runAnimationGroup` changes made through a view's
// `animator` move from the current value to the new one over the group's
// duration along its timing curve (linear when none is set), stepped by a
// timer on the main run loop (60 per second), so a test advances the
// virtual clock and reads the values in between. Groups nest; outside any
// group the current context is a default one of 0.25 s. A new animation of
// the same property of the same view replaces the running one from the
// value reached. The group's completion runs once, on a turn after all the
// animations started in it have ended (or, when it started none, after its
// duration has passed). A duration of 0 (or an animator used outside a
// group with `allowsImplicitAnimation` off) sets the value at once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"

namespace appkit {

class NSView;
class CAMediaTimingFunction;
class CABasicAnimation;
struct AnimationGroupRecord;
using AnimationValues = std::vector<double>;
using AnimationWriter = std::function<void(NSView&, const AnimationValues&)>;

class NSAnimationContext {
 public:
  static void runAnimationGroup(const std::function<void(NSAnimationContext&)>& changes,
                                std::function<void()> completion = {});
  // The innermost group being set up; outside a group, the default context.
  static NSAnimationContext& currentContext();

  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds < 0 ? 0 : seconds; }
  // Null: linear.
  const std::shared_ptr<CAMediaTimingFunction>& timingFunction() const { return timing_; }
  void setTimingFunction(std::shared_ptr<CAMediaTimingFunction> timing) { timing_ = std::move(timing); }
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
  std::shared_ptr<CAMediaTimingFunction> timing_;
  std::shared_ptr<AnimationGroupRecord> record_;
  friend void animateProperty(const std::shared_ptr<NSView>&, const std::string&, AnimationValues, AnimationValues,
                              AnimationWriter, const std::shared_ptr<CABasicAnimation>&);
};

// The engine behind every animator: one property (`key`) of one view, its
// values as numbers, written back by `write` at each step. With `stored`
// the animation's duration and curve are used even outside a group;
// otherwise the current context's, as described above.
void animateProperty(const std::shared_ptr<NSView>& view, const std::string& key, AnimationValues from,
                     AnimationValues to, AnimationWriter write, const std::shared_ptr<CABasicAnimation>& stored = {});

// The animating proxy of a view (`animator(view)`).
class NSViewAnimator {
 public:
  explicit NSViewAnimator(std::shared_ptr<NSView> view) : view_(std::move(view)) {}
  void setAlphaValue(double alpha);
  void setFrame(const gfx::Rect& frame);
  void setFrameOrigin(gfx::Point origin);
  void setFrameSize(gfx::Size size);
  // For a scroll view (scroll_magnification.cpp); nothing for other views.
  void setMagnification(double magnification, gfx::Point centre);

 private:
  std::shared_ptr<NSView> view_;
};

inline NSViewAnimator animator(const std::shared_ptr<NSView>& view) { return NSViewAnimator(view); }

}  // namespace appkit
