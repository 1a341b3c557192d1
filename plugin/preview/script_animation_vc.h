#pragma once
// The timeline panel of the editor's active transition, in least form: it
// holds the transition it shows and plays or stops a preview of it (or of
// every transition) on the context, slowed down by a factor.
#include <memory>
#include <set>
#include <vector>

#include "platform/appkit/view_controller.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

class TPScriptAnimationVC;

// Every answer optional.
class TPScriptAnimationVCDelegate {
 public:
  virtual ~TPScriptAnimationVCDelegate() = default;
  virtual void animationScriptVCDidSelectDone(TPScriptAnimationVC&) {}
  virtual void animationScriptVC(TPScriptAnimationVC&, const std::shared_ptr<appkit::NSView>& view, bool showActionsBar) {
    (void)view, (void)showActionsBar;
  }
  virtual void animationScriptVC(TPScriptAnimationVC&, const std::vector<rt::ObjectPtr>& animations,
                                 bool showActionsBar) {
    (void)animations, (void)showActionsBar;
  }
  virtual void animationScriptVCTimeUpdated(TPScriptAnimationVC&) {}
  virtual void animationScriptVCPressedCode(TPScriptAnimationVC&) {}
  virtual void animationScriptVCPressedGif(TPScriptAnimationVC&) {}
  virtual std::shared_ptr<appkit::NSView> animationScriptVCPreviewView(TPScriptAnimationVC&, bool fullScreen) {
    (void)fullScreen;
    return nullptr;
  }
  virtual void animationScriptVCPreviewFinished(TPScriptAnimationVC&) {}
};

class TPScriptAnimationVC : public appkit::NSViewController, public TDWindowContextSubscriber {
  RT_CLASS(TPScriptAnimationVC)
 public:
  static constexpr const char* kStoryboard = "TPScriptAnimationVC";
  // The panel from its storyboard.
  static std::shared_ptr<TPScriptAnimationVC> instantiate();

  std::weak_ptr<TPScriptAnimationVCDelegate> delegate;
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  // Subscribes the panel to the context.
  void setContext(const std::shared_ptr<TDWindowContext>& context);
  const TDModelActionScriptAnimationPtr& scriptAnimation() const { return scriptAnimation_; }
  void setScriptAnimation(const TDModelActionScriptAnimationPtr& animation) { scriptAnimation_ = animation; }

  bool isPlaying() const { return playing_; }
  // 0: the last preview played one transition, 1: all of them.
  int playMode() const { return playMode_; }
  double playFactor() const { return playFactor_; }
  // Starts a preview when none plays, else stops it.
  void togglePlayPreviewWithFactor(int factor, bool allAnimations);
  void resetScreenState() { ++screenResets_; }
  int screenResets() const { return screenResets_; }
  void removeViewFromSuperview();

 private:
  std::weak_ptr<TDWindowContext> context_;
  TDModelActionScriptAnimationPtr scriptAnimation_;
  bool playing_ = false;
  int playMode_ = 0;
  double playFactor_ = 1;
  int screenResets_ = 0;
};

}  // namespace zelto
