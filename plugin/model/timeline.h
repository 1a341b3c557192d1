#pragma once
// Transitions between two states of a component, their timelines and
// keyframes. A transition holds one timeline per view that either state
// changes; a timeline names its view by relative path and holds that
// view's keyframes: a delay, a duration, an easing curve and the field
// values the view reaches. Nothing points back to an owner or a view: the
// view a path names is found through the component at the time of use.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/model/action.h"
#include "plugin/model/view.h"

namespace zelto {

// One keyframe.
class TDModelAnimation : public TDModel {
  ZELTO_MODEL(TDModelAnimation)
 public:
  float delay = 0;         // seconds from the start of the transition
  float duration = 0.2f;   // seconds
  // The easing curve's control points x1;y1;x2;y2.
  std::string cubicBezier = ".42;0;.58;1";
  // The values the view reaches: field name → value, as one entry of a
  // state's overrides; absent (null) until set.
  rt::Value state;

  void fillDefaultValues() override;

  // "ease-in", "ease-in-out", "ease-out", "linear" or "custom".
  const std::string& curve() const { return curve_; }
  // Stores the name; one of the four named curves also sets `cubicBezier`
  // to its points, any other name ("custom" included) leaves them.
  void setCurve(std::string curve);
  // Names the curve after `cubicBezier`: the first named curve whose points
  // read as the same numbers, else "custom". The points stay as written.
  void updateCurveFromCubic();
  // The points the curve is shown with: `cubicBezier` when it has four
  // parts, else those of the named curve (ease-in-out for one not named).
  std::string shownCubicBezier() const;
  float end() const { return delay + duration; }

 private:
  std::string curve_ = "ease-in-out";
};

// The keyframes of one view.
class TDModelAnimationTimeline : public TDModel {
  ZELTO_MODEL(TDModelAnimationTimeline)
 public:
  // In the order they were added or stored; nothing keeps them sorted.
  std::vector<std::shared_ptr<TDModelAnimation>> animations;

  void fillDefaultValues() override;

  // The relative path of the animated view from the component: "this" or
  // "this;…". The setter (decoding included) turns the legacy "." into ";".
  const std::string& target() const { return target_; }
  void setTarget(std::string target);

  // Walking the keyframes in order, the last one passed before the first
  // whose delay is not below `time`; for keyframes in ascending delay, the
  // one with the greatest delay strictly below `time`.
  std::shared_ptr<TDModelAnimation> latestAnimationStartedBeforeTime(float time) const;
  // That keyframe's `state`; null when there is none.
  rt::Value modelStateForTime(float time) const;
  // Carries a renamed path over to the target when the target is that path
  // or lies below it.
  void refactorPath(const std::string& oldPath, const std::string& newPath);

 private:
  std::string target_;
};

// A transition: the action that moves a component from one named state to
// another. A state is read through its persisted `name` and `overrides`
// (a path → field → value map), so any model object of that shape serves.
class TDModelActionScriptAnimation : public TDModelAction {
  ZELTO_MODEL(TDModelActionScriptAnimation)
 public:
  std::vector<std::shared_ptr<TDModelAnimationTimeline>> timelines;  // one per animated view
  // The state the transition ends in; `originStateName` names the one it
  // starts from (absent for the initial transition).
  std::optional<std::string> targetStateName;

  void fillDefaultValues() override;

  // A new transition between the states of `view`, named after them
  // ("Transition (Keyframe1 -> Keyframe2)", "Transition from Keyframe1",
  // "Transition (Initial -> Keyframe2)") and built without posting. The
  // caller adds it to the view's actions.
  static std::shared_ptr<TDModelActionScriptAnimation> newScriptAnimationFromState(const TDModelViewStatePtr& origin,
                                                                                   const TDModelViewStatePtr& target,
                                                                                   const TDModelViewPtr& view);
  // Rebuilds the timelines for the two states (either may be null) and
  // posts the model-updated notification.
  void updateWithOriginState(const TDModelViewStatePtr& origin, const TDModelViewStatePtr& target,
                             const TDModelViewPtr& view);
  // The same, posting only when asked. Only the last keyframe of each
  // timeline is written: earlier keyframes and the timing and curve of the
  // last one survive, so timing set in the timeline editor stays.
  void updateWithOriginState(const TDModelViewStatePtr& origin, const TDModelViewStatePtr& target,
                             const TDModelViewPtr& view, bool postNotification);

  // The first timeline for exactly that path, or a new one appended.
  std::shared_ptr<TDModelAnimationTimeline> timeLineForModelWithRelativePath(const std::string& path);
  // Seconds until the last keyframe of every timeline has ended; 0 without
  // timelines.
  float totalAnimationTime() const;
  // No timeline holds a keyframe.
  bool isEmpty() const;

  // Listener targets first, then every timeline's target.
  void refactorPath(const std::string& oldPath, const std::string& newPath) override;
  // Rewrites the timelines' targets; listener targets are not touched.
  bool updateRelativePathsWithBlock(const PathRewrite& rewrite) override;

  // "[address] <class> origin -> target", for diagnostics.
  std::string description() const override;
};

}  // namespace zelto
