#pragma once
// TDAnimator: the recording-aware animator of a live view. It stands in
// front of the view's standard animator and turns frame, rotation (about
// the centre, x and y) and alpha changes into animations of recordable
// properties, with the duration and curve of the animation group in force.
// Each intermediate value then reaches the view through a recordable
// setter, which stamps the process-wide last animation time that the
// recorder reads to drop frames captured after the last step.
//
// Ownership: the live view owns its proxy, the proxy owns the standard
// animator, and that one holds the view weakly.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/appkit/view_animator.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace zelto {

// ---- recordable properties of every view ----
gfx::Rect recordableAnimatedFrame(appkit::NSView& view);
void setRecordableAnimatedFrame(appkit::NSView& view, const gfx::Rect& frame);
double recordableAnimatedRotation(const appkit::NSView& view);
void setRecordableAnimatedRotation(appkit::NSView& view, double degrees);
// Degrees, read from the layer's "transform.rotation.x" in single precision.
double recordableAnimatedRotationX(const appkit::NSView& view);
void setRecordableAnimatedRotationX(appkit::NSView& view, double degrees);
double recordableAnimatedRotationY(const appkit::NSView& view);
void setRecordableAnimatedRotationY(appkit::NSView& view, double degrees);
double recordableAnimatedAlpha(const appkit::NSView& view);
void setRecordableAnimatedAlpha(appkit::NSView& view, double alpha);

// Told of every value a recordable setter is handed (its property's key and
// the value as numbers), after the setter applied it. One at a time; null
// removes it.
using RecordableSetterObserver =
    std::function<void(appkit::NSView& view, const std::string& key, const std::vector<double>& value)>;
void setRecordableSetterObserver(RecordableSetterObserver observer);

class TDAnimator : public rt::Object {
  RT_CLASS(TDAnimator)
 public:
  static std::shared_ptr<TDAnimator> proxyForAnimator(std::shared_ptr<appkit::NSAnimator> animator);
  // Seconds since 1970 of the last recordable step (the reference date of
  // 2001 alone before any).
  static double lastAnimationTime();

  explicit TDAnimator(std::shared_ptr<appkit::NSAnimator> animator) : originalAnimator_(std::move(animator)) {}
  const std::shared_ptr<appkit::NSAnimator>& originalAnimator() const { return originalAnimator_; }

  // What the wrapped animator answers, and the messages below that the
  // proxy takes itself: it stands wherever the standard animator can.
  bool respondsToSelector(std::string_view selector) const override;

  // The recordable messages.
  void setFrame(const gfx::Rect& frame);
  void setFrameIgnoringRotation(const gfx::Rect& frame);
  void setFrameCenterRotation(double degrees);
  void setRecordableAnimatedRotationX(double degrees);
  void setRecordableAnimatedRotationY(double degrees);
  void setAlphaValue(double alpha);

  // Stores an animation with the current context's duration and curve under
  // `key` in the view's animations.
  void addAnimationByContextParamsAndKey(const std::string& key);

  // Any other message goes to the standard animator unchanged.
  template <class F>
  void forward(F&& message) {
    originalAnimator_->perform(std::forward<F>(message));
  }

 private:
  void animateRecordable(const std::string& key, appkit::AnimationValues to);
  std::shared_ptr<appkit::NSAnimator> originalAnimator_;
};

}  // namespace zelto
