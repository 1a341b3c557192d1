/*
 * Records view animations for the preview. Each recordable setter applies one value to a view,
 * stamps the process-wide last animation time, and tells the single observer. TDAnimator takes
 * frame, rotation and alpha messages in place of the standard animator and registers an animation
 * with the current context's duration and curve. It then drives the animation from the value read
 * now to the target, and each step is written back through a recordable setter. The time stamp and
 * the observer are global and are reset between tests.
 */
#include "plugin/preview/animator.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "platform/appkit/animation.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/media_timing.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/preview/draggable_view.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Lists the same seven messages as kOwnMessages; the two lists must stay in step.
RT_DEFINE_CLASS(TDAnimator, rt::Object, "setFrame:", "setFrameIgnoringRotation:", "setFrameCenterRotation:",
                "setRecordableAnimatedRotationX:", "setRecordableAnimatedRotationY:", "setAlphaValue:",
                "addAnimationByContextParamsAndKey:")

namespace {

// The messages the proxy handles itself rather than passing on.
constexpr std::array<std::string_view, 7> kOwnMessages{
    "setFrame:",     "setFrameIgnoringRotation:", "setFrameCenterRotation:", "setRecordableAnimatedRotationX:",
    "setRecordableAnimatedRotationY:", "setAlphaValue:", "addAnimationByContextParamsAndKey:"};

// Each key doubles as the animation key path and the key handed to the observer; readRecordable
// and writeRecordable treat any other key as alpha.
constexpr const char* kFrameKey = "recordableAnimatedFrame";
constexpr const char* kRotationKey = "recordableAnimatedRotation";
constexpr const char* kRotationXKey = "recordableAnimatedRotationX";
constexpr const char* kRotationYKey = "recordableAnimatedRotationY";
constexpr const char* kAlphaKey = "recordableAnimatedAlpha";

// Absolute time (since 2001) of the last recordable step; 0 before any.
double gLastAnimationTime = 0;
// Only one observer exists; setting a new one replaces the old.
RecordableSetterObserver gObserver;
void resetRecordables() {
  gLastAnimationTime = 0;
  gObserver = nullptr;
}
// Registering the reset keeps the time stamp and the observer from carrying over between tests.
[[maybe_unused]] const bool kResetRegistered = registerTestReset(&resetRecordables);

void stamp(appkit::NSView& view, const char* key, std::vector<double> value) {
  // Stamped on every recordable set, before the observer runs.
  gLastAnimationTime = absoluteTimeNow();
  if (gObserver) gObserver(view, key, value);
}

double layerRotation(const appkit::NSView& view, const char* keyPath) {
  const auto& layer = view.layer();
  if (!layer) return 0;
  auto value = layer->valueForKeyPath(keyPath);
  // The layer stores radians, and the value is narrowed to float before conversion, e.g. π/2 reads
  // as 90. No layer or a non-number reads as 0.
  return static_cast<float>(value.isNumber() ? value.doubleValue() : 0) * 180 / std::numbers::pi;
}

void setLayerRotation(appkit::NSView& view, const char* keyPath, double degrees) {
  // Makes the view layer-backed first so that layer() exists for the write; 90 degrees is stored
  // as π/2.
  view.setWantsLayer(true);
  view.layer()->setValueForKeyPath(degrees * std::numbers::pi / 180, keyPath);
}

// The current value of a recordable key, as animation numbers.
appkit::AnimationValues readRecordable(appkit::NSView& view, const std::string& key) {
  if (key == kFrameKey) {
    gfx::Rect f = recordableAnimatedFrame(view);
    // The four numbers are x, y, width and height; writeRecordable reads them back in this order.
    return {f.x, f.y, f.width, f.height};
  }
  if (key == kRotationKey) return {recordableAnimatedRotation(view)};
  if (key == kRotationXKey) return {recordableAnimatedRotationX(view)};
  if (key == kRotationYKey) return {recordableAnimatedRotationY(view)};
  // Any key not matched above is read as alpha.
  return {recordableAnimatedAlpha(view)};
}

void writeRecordable(appkit::NSView& view, const std::string& key, const appkit::AnimationValues& v) {
  if (key == kFrameKey)
    setRecordableAnimatedFrame(view, {v[0], v[1], v[2], v[3]});
  else if (key == kRotationKey)
    setRecordableAnimatedRotation(view, v[0]);
  else if (key == kRotationXKey)
    setRecordableAnimatedRotationX(view, v[0]);
  else if (key == kRotationYKey)
    setRecordableAnimatedRotationY(view, v[0]);
  else
    setRecordableAnimatedAlpha(view, v[0]);
}

}  // namespace

// Uses the frame ignoring rotation, so a rotated view's frame stays its unrotated geometry.
gfx::Rect recordableAnimatedFrame(appkit::NSView& view) { return frameIgnoringRotation(view); }
void setRecordableAnimatedFrame(appkit::NSView& view, const gfx::Rect& frame) {
  setFrameIgnoringRotation(view, frame);
  stamp(view, kFrameKey, {frame.x, frame.y, frame.width, frame.height});
}
double recordableAnimatedRotation(const appkit::NSView& view) { return view.frameCenterRotation(); }
void setRecordableAnimatedRotation(appkit::NSView& view, double degrees) {
  view.setFrameCenterRotation(degrees);
  stamp(view, kRotationKey, {degrees});
}
double recordableAnimatedRotationX(const appkit::NSView& view) { return layerRotation(view, "transform.rotation.x"); }
void setRecordableAnimatedRotationX(appkit::NSView& view, double degrees) {
  setLayerRotation(view, "transform.rotation.x", degrees);
  stamp(view, kRotationXKey, {degrees});
}
double recordableAnimatedRotationY(const appkit::NSView& view) { return layerRotation(view, "transform.rotation.y"); }
void setRecordableAnimatedRotationY(appkit::NSView& view, double degrees) {
  setLayerRotation(view, "transform.rotation.y", degrees);
  stamp(view, kRotationYKey, {degrees});
}
double recordableAnimatedAlpha(const appkit::NSView& view) { return view.alphaValue(); }
void setRecordableAnimatedAlpha(appkit::NSView& view, double alpha) {
  view.setAlphaValue(alpha);
  stamp(view, kAlphaKey, {alpha});
}

void setRecordableSetterObserver(RecordableSetterObserver observer) { gObserver = std::move(observer); }

std::shared_ptr<TDAnimator> TDAnimator::proxyForAnimator(std::shared_ptr<appkit::NSAnimator> animator) {
  return std::make_shared<TDAnimator>(std::move(animator));
}

bool TDAnimator::respondsToSelector(std::string_view selector) const {
  if (std::find(kOwnMessages.begin(), kOwnMessages.end(), selector) != kOwnMessages.end()) return true;
  return originalAnimator_ && originalAnimator_->respondsToSelector(selector);
}

// The stamp counts from 2001; adding the 1970-to-2001 offset gives seconds since 1970.
double TDAnimator::lastAnimationTime() { return gLastAnimationTime + kTimeIntervalSince1970; }

void TDAnimator::addAnimationByContextParamsAndKey(const std::string& key) {
  auto& context = appkit::NSAnimationContext::currentContext();
  auto animation = appkit::CABasicAnimation::animationWithKeyPath(key);
  animation->duration = context.duration();
  animation->timingFunction = context.timingFunction();
  // Copies the animation map, replaces any earlier entry for the key, and sets the map back.
  auto animations = originalAnimator_->animations();
  animations[key] = animation;
  originalAnimator_->setAnimations(std::move(animations));
}

void TDAnimator::animateRecordable(const std::string& key, appkit::AnimationValues to) {
  auto view = originalAnimator_->view();
  // The standard animator holds the view weakly; once it is gone, the message does nothing.
  if (!view) return;
  // Registered first so that the animation under this key carries the context's duration and curve
  // when animate runs.
  addAnimationByContextParamsAndKey(key);
  // Animates from the value read now; each step goes through writeRecordable, so it reaches a
  // recordable setter and stamps the time.
  originalAnimator_->animate(key, readRecordable(*view, key), std::move(to),
                             [key](appkit::NSView& v, const appkit::AnimationValues& x) { writeRecordable(v, key, x); });
}

void TDAnimator::setFrame(const gfx::Rect& f) { animateRecordable(kFrameKey, {f.x, f.y, f.width, f.height}); }
// Shares the frame key with setFrame, so both drive the same recordable frame.
void TDAnimator::setFrameIgnoringRotation(const gfx::Rect& f) { setFrame(f); }
void TDAnimator::setFrameCenterRotation(double degrees) { animateRecordable(kRotationKey, {degrees}); }
void TDAnimator::setRecordableAnimatedRotationX(double degrees) { animateRecordable(kRotationXKey, {degrees}); }
void TDAnimator::setRecordableAnimatedRotationY(double degrees) { animateRecordable(kRotationYKey, {degrees}); }
void TDAnimator::setAlphaValue(double alpha) { animateRecordable(kAlphaKey, {alpha}); }

}  // namespace zelto
