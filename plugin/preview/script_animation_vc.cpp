/*
 * Implements the timeline panel. It is built from its storyboard, subscribes itself to the window
 * context, and keeps the shown transition with one bar view per keyframe, made lazily. Picks,
 * button presses and play-head moves are forwarded to a weakly held delegate. Picks are filtered
 * to keyframes that the current transition holds, so the transition must be set before keyframes
 * of it can be picked. Each entry point runs inside tpProtect under its selector name.
 */
#include "plugin/preview/script_animation_vc.h"

#include "platform/appkit/nib.h"
#include "plugin/foundation/logging.h"

namespace zelto {

// Registers the runtime class under its base and names the selectors it exposes.
RT_DEFINE_CLASS(TPScriptAnimationVC, appkit::NSViewController, "context", "setContext:", "scriptAnimation",
                "setScriptAnimation:", "isPlaying", "playMode", "togglePlayPreviewWithFactor:allAnimations:",
                "resetScreenState", "removeViewFromSuperview", "selectAnimations:", "donePressed", "codePressed",
                "gifPressed", "setCurrentTime:")

namespace {

// Matches by identity across every timeline, skipping null timelines; each check scans all
// keyframes.
bool holds(const TDModelActionScriptAnimation& transition, const TDModelAnimation& keyframe) {
  for (const auto& timeline : transition.timelines)
    for (const auto& k : timeline ? timeline->animations : std::vector<std::shared_ptr<TDModelAnimation>>{})
      if (k.get() == &keyframe) return true;
  return false;
}

}  // namespace

std::shared_ptr<TPScriptAnimationVC> TPScriptAnimationVC::instantiate() {
  // Registered again before each use: a test that clears the registry keeps the panel.
  appkit::NSStoryboard::registerController(kStoryboard, "TPScriptAnimationVC",
                                           [] { return std::make_shared<TPScriptAnimationVC>(); });
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kStoryboard);
  return std::dynamic_pointer_cast<TPScriptAnimationVC>(
      storyboard->instantiateControllerWithIdentifier("TPScriptAnimationVC"));
}

void TPScriptAnimationVC::setContext(const std::shared_ptr<TDWindowContext>& context) {
  context_ = context;
  // shared_from_this requires the panel to be owned by a shared_ptr already, as the result of
  // instantiate is.
  if (context) context->addSubscriber(std::dynamic_pointer_cast<TDWindowContextSubscriber>(shared_from_this()));
}

void TPScriptAnimationVC::setScriptAnimation(const TDModelActionScriptAnimationPtr& animation) {
  tpProtect("-[TPScriptAnimationVC setScriptAnimation:]", [&] {
    // Setting the same transition again keeps its bars and the current pick.
    if (animation == scriptAnimation_) return;
    scriptAnimation_ = animation;
    // Each bar is taken out of the view before the list is cleared, so no bar stays on screen.
    for (const auto& [keyframe, bar] : bars_) bar->removeFromSuperview();
    bars_.clear();
    // The delegate hears of the empty pick only when something had been picked.
    if (!selected_.empty()) selectAnimations({});
  });
}

std::shared_ptr<appkit::NSView> TPScriptAnimationVC::barForAnimation(const std::shared_ptr<TDModelAnimation>& keyframe) {
  return tpProtect("-[TPScriptAnimationVC barForAnimation:]", [&]() -> std::shared_ptr<appkit::NSView> {
    if (!keyframe || !scriptAnimation_ || !holds(*scriptAnimation_, *keyframe)) return nullptr;
    for (const auto& [k, bar] : bars_)
      if (k == keyframe) return bar;
    auto bar = std::make_shared<appkit::NSView>();
    // The new bar is added to the panel's view and remembered, so later asks reuse it.
    view()->addSubview(bar);
    bars_.emplace_back(keyframe, bar);
    return bar;
  });
}

void TPScriptAnimationVC::selectAnimations(const std::vector<std::shared_ptr<TDModelAnimation>>& keyframes) {
  tpProtect("-[TPScriptAnimationVC selectAnimations:]", [&] {
    selected_.clear();
    for (const auto& keyframe : keyframes)
      if (keyframe && scriptAnimation_ && holds(*scriptAnimation_, *keyframe)) selected_.push_back(keyframe);
    auto d = delegate.lock();
    if (!d) return;
    auto self = std::static_pointer_cast<TPScriptAnimationVC>(shared_from_this());
    // Passes the bar of the last pick, or null, before the picked keyframes themselves; both calls
    // pass false.
    d->animationScriptVC(*self, selected_.empty() ? nullptr : barForAnimation(selected_.back()), false);
    d->animationScriptVC(*self, std::vector<rt::ObjectPtr>(selected_.begin(), selected_.end()), false);
  });
}

void TPScriptAnimationVC::donePressed() {
  tpProtect("-[TPScriptAnimationVC donePressed]", [&] {
    if (auto d = delegate.lock()) d->animationScriptVCDidSelectDone(*this);
  });
}

void TPScriptAnimationVC::codePressed() {
  tpProtect("-[TPScriptAnimationVC codePressed]", [&] {
    if (auto d = delegate.lock()) d->animationScriptVCPressedCode(*this);
  });
}

void TPScriptAnimationVC::gifPressed() {
  tpProtect("-[TPScriptAnimationVC gifPressed]", [&] {
    if (auto d = delegate.lock()) d->animationScriptVCPressedGif(*this);
  });
}

void TPScriptAnimationVC::setCurrentTime(double seconds) {
  tpProtect("-[TPScriptAnimationVC setCurrentTime:]", [&] {
    currentTime_ = seconds;
    if (auto d = delegate.lock()) d->animationScriptVCTimeUpdated(*this);
  });
}

void TPScriptAnimationVC::togglePlayPreviewWithFactor(int factor, bool allAnimations) {
  tpProtect("-[TPScriptAnimationVC togglePlayPreviewWithFactor:allAnimations:]", [&] {
    auto context = context_.lock();
    // The factor and mode are recorded only when a preview starts, so after a stop they still
    // describe the last preview.
    playing_ = !playing_;
    if (playing_) {
      playMode_ = allAnimations ? 1 : 0;
      playFactor_ = factor;
    }
    // The context hears of the new playing state only if it is still alive.
    if (context) context->setIsPlayingAnimation(playing_);
  });
}

void TPScriptAnimationVC::removeViewFromSuperview() {
  tpProtect("-[TPScriptAnimationVC removeViewFromSuperview]", [&] {
    // Nothing happens when the view has not been loaded.
    if (isViewLoaded()) view()->removeFromSuperview();
  });
}

}  // namespace zelto
