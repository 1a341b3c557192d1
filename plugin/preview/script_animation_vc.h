#pragma once
// The timeline panel of the editor's active transition, in least form: it
// holds the transition it shows, lets the user pick keyframes of it (each
// keyframe stands as a bar view of the panel), has done, code and GIF
// buttons and a play head, and plays or stops a preview of it (or of every
// transition) on the context, slowed down by a factor. What is picked and
// pressed goes to the delegate.
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/appkit/view_controller.h"
#include "plugin/model/timeline.h"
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
  // Another transition drops the picked keyframes and their bars (the
  // delegate hears of the empty pick when something was picked).
  void setScriptAnimation(const TDModelActionScriptAnimationPtr& animation);

  // ---- picking keyframes ----
  // The bar of a keyframe of the shown transition, made on first ask; none
  // for a keyframe the transition does not hold.
  std::shared_ptr<appkit::NSView> barForAnimation(const std::shared_ptr<TDModelAnimation>& keyframe);
  // Picks those keyframes of the shown transition (others are passed by;
  // none clears the pick). The delegate hears of the last one's bar (none
  // without a pick), then of the keyframes.
  void selectAnimations(const std::vector<std::shared_ptr<TDModelAnimation>>& keyframes);
  const std::vector<std::shared_ptr<TDModelAnimation>>& selectedAnimations() const { return selected_; }

  // ---- buttons and play head ----
  void donePressed();
  void codePressed();
  void gifPressed();
  double currentTime() const { return currentTime_; }
  void setCurrentTime(double seconds);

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
  std::vector<std::shared_ptr<TDModelAnimation>> selected_;
  std::vector<std::pair<std::shared_ptr<TDModelAnimation>, std::shared_ptr<appkit::NSView>>> bars_;
  double currentTime_ = 0;
  bool playing_ = false;
  int playMode_ = 0;
  double playFactor_ = 1;
  int screenResets_ = 0;
};

}  // namespace zelto
