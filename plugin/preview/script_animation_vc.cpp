#include "plugin/preview/script_animation_vc.h"

#include "platform/appkit/nib.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPScriptAnimationVC, appkit::NSViewController, "context", "setContext:", "scriptAnimation",
                "setScriptAnimation:", "isPlaying", "playMode", "togglePlayPreviewWithFactor:allAnimations:",
                "resetScreenState", "removeViewFromSuperview")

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
  if (context) context->addSubscriber(std::dynamic_pointer_cast<TDWindowContextSubscriber>(shared_from_this()));
}

void TPScriptAnimationVC::togglePlayPreviewWithFactor(int factor, bool allAnimations) {
  tpProtect("-[TPScriptAnimationVC togglePlayPreviewWithFactor:allAnimations:]", [&] {
    auto context = context_.lock();
    playing_ = !playing_;
    if (playing_) {
      playMode_ = allAnimations ? 1 : 0;
      playFactor_ = factor;
    }
    if (context) context->setIsPlayingAnimation(playing_);
  });
}

void TPScriptAnimationVC::removeViewFromSuperview() {
  tpProtect("-[TPScriptAnimationVC removeViewFromSuperview]", [&] {
    if (isViewLoaded()) view()->removeFromSuperview();
  });
}

}  // namespace zelto
