// Transition playback on live views: every keyframe becomes one animation
// group on every live view showing its target model, run when its delay
// (stretched by the play factor) has passed. Stale keyframes are recognised
// by the play token: one that finds another token in place does nothing,
// and its transition never reports completion.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "platform/appkit/animation.h"
#include "platform/appkit/media_timing.h"
#include "platform/appkit/view_animator.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/logging.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

namespace {

// Splits at every semicolon and keeps empty pieces, so "a;;b" gives "a", "" and "b", a trailing
// semicolon adds an empty last piece, and an empty string gives one empty piece.
std::vector<std::string> splitAtSemicolons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(';', start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Tokens are compared by identity, so each new object differs from every token an earlier run
// captured.
rt::ObjectPtr freshToken() { return std::make_shared<rt::Object>(); }

// The keyframe's constraints as a set, when the state holds any.
std::shared_ptr<TDModelViewConstraints> stateConstraints(const rt::Value& value) {
  if (value.isObject()) return std::dynamic_pointer_cast<TDModelViewConstraints>(value.object());
  // A dictionary is decoded into a model first; if it decodes to some other class, the cast gives
  // null.
  if (value.isDictionary()) return std::dynamic_pointer_cast<TDModelViewConstraints>(TDModel::decodeModelFromDictionary(value));
  return nullptr;
}

// Walks the transitions of one `playAllAnimations` run, one after the other.
struct PlayAllChain : std::enable_shared_from_this<PlayAllChain> {
  // Held weakly, so a pending chain does not keep the view alive.
  std::weak_ptr<TDUIView> player;
  std::deque<TDModelActionScriptAnimationPtr> remaining;
  TDUIView::Completion completion;

  // Each transition's completion calls `next` again, so the transitions play one after another. If
  // a transition never completes because its keyframes went stale, the chain stops there and
  // `completion` never runs.
  void next() {
    auto view = player.lock();
    if (!view) return;  // the player went away: the chain ends silently
    if (remaining.empty()) {
      if (completion) completion();
      return;
    }
    auto transition = remaining.front();
    remaining.pop_front();
    view->runningAnimation = transition;
    // The completion closure holds the chain strongly; that closure is what keeps the chain alive
    // while its transition plays.
    auto self = shared_from_this();
    view->playAnimation(transition, [self] { self->next(); });
  }
};

}  // namespace

// The fresh token makes keyframes still scheduled from an earlier play find a different token and
// drop.
void TDUIView::playAllAnimations(Completion completion) {
  tpProtect("-[TDUIView(Animations) playAllAnimations:]", [&] {
    currentTime = 0;
    playStartTime = freshToken();
    isPlaying = true;
    auto model = representedModel();
    if (!model) return;
    auto transitions = model->animations();
    bool anyTimeline = false;
    // One transition with timelines is enough to play them all; transitions without timelines
    // still pass through the chain and complete at once.
    for (const auto& t : transitions) anyTimeline = anyTimeline || !t->timelines.empty();
    // Nothing to play: the completion never runs.
    if (!anyTimeline) return;
    auto chain = std::make_shared<PlayAllChain>();
    chain->player = uiSelf();
    chain->remaining.assign(transitions.begin(), transitions.end());
    chain->completion = std::move(completion);
    chain->next();
  });
}

// Returns the transition's total time straight away, even when the work is handed to the main
// thread.
double TDUIView::playAnimation(const TDModelActionScriptAnimationPtr& transition, Completion completion) {
  if (!transition) return 0;
  double total = transition->totalAnimationTime();
  // Off the main thread, the call re-posts itself to the main run loop and does not wait for it.
  if (!ns::isMainThread()) {
    auto self = uiSelf();
    ns::RunLoop::main().async([self, transition, completion = std::move(completion)]() mutable {
      self->playAnimation(transition, std::move(completion));
    });
    return total;
  }
  tpProtect("-[TDUIView(Animations) playAnimation:completion:]", [&] {
    // An existing token is reused, so all keyframes of one run share it. Only `playAllAnimations`
    // and `runAsComponentNonRecursive` replace or clear it.
    if (!playStartTime) playStartTime = freshToken();
    isPlaying = true;
    // Counts the scheduled keyframe applications, and `finishing` calls `completion` when the
    // count drops to zero. For example, two keyframes on a target shown by three live views give
    // 6, so completion runs on the sixth finish.
    auto pending = std::make_shared<int>(0);
    auto finishing = [pending, completion] {
      if (--*pending < 1 && completion) completion();
    };
    auto model = representedModel();
    for (const auto& timeline : transition->timelines) {
      // Targets are resolved by a path relative to this view's model; a timeline whose target does
      // not resolve is skipped.
      auto target = model ? model->modelWithRelativePath(timeline->target()) : nullptr;
      if (!target) continue;
      for (const auto& keyframe : timeline->animations)
        target->allRelatedUIElements().enumerateValidObjects([&](const rt::ObjectPtr& object) {
          auto view = std::dynamic_pointer_cast<TDUIView>(object);
          if (!view) return;
          ++*pending;
          applyAnimation(keyframe, view, playStartTime, finishing);
        });
    }
    // When nothing was scheduled, the completion runs synchronously.
    if (*pending == 0 && completion) completion();
  });
  return total;
}

void TDUIView::applyAnimation(const std::shared_ptr<TDModelAnimation>& keyframe, const TDUIViewPtr& view,
                              const rt::ObjectPtr& token, Completion completion) {
  if (!keyframe || !view) return;
  // The delay in single precision, truncated to whole nanoseconds.
  float delay = keyframe->delay * playFactor;
  // For example, a delay of 0.5 with a play factor of 2 gives 1.0 s, which is 1,000,000,000 ns.
  auto nanoseconds = static_cast<std::int64_t>(static_cast<double>(delay) * 1e9);
  auto player = uiSelf();
  ns::RunLoop::main().after(static_cast<double>(nanoseconds) / 1e9, [player, view, keyframe, token,
                                                                      completion = std::move(completion)] {
    // A stale keyframe never calls `finishing`, so its transition's count never reaches zero and
    // that transition does not report completion.
    if (!player->isPlaying || player->playStartTime != token) return;  // stale: dropped without completion
    tpProtect("-[TDUIView(Animations) applyAnimation:forView:playStartTime:completion:]", [&] {
      appkit::NSAnimationContext::runAnimationGroup(
          [&](appkit::NSAnimationContext& context) {
            view->setWantsLayer(true);
            player->setWantsLayer(true);
            auto target = view->representedModel();
            if (!target) return;
            const rt::Value* constraints = keyframe->state.isDictionary() ? keyframe->state.find("constraints") : nullptr;
            if (constraints && !constraints->isNull()) {
              auto wanted = stateConstraints(*constraints);
              // This is true unless the model already has constraints similar to the wanted ones.
              // For example, a state that names constraints for a model without any sets it to
              // true.
              view->isAnimatingConstraints = !(target->constraints && wanted && target->constraints->isSimilar(*wanted));
            } else {
              view->isAnimatingConstraints = false;
            }
            // Overrides change the model first. The update then runs through the view's animator,
            // so the setters move from the shown values to the overridden ones with this group's
            // duration and curve.
            target->applyOverrides(keyframe->state);
            // The duration is stretched by the same play factor as the delay.
            context.setDuration(keyframe->duration * player->playFactor);
            context.setTimingFunction(timingFunctionForAnimation(*keyframe));
            appkit::NSAnimator::animatorFor(view)->perform(
                [](appkit::NSView& v) { static_cast<TDUIView&>(v).updateFromModel(); });
          },
          completion);
    });
  });
}

std::shared_ptr<appkit::CAMediaTimingFunction> TDUIView::timingFunctionForAnimation(const TDModelAnimation& keyframe) {
  // Expected as "x1;y1;x2;y2".
  const std::string& cubic = keyframe.cubicBezier;
  if (!cubic.empty()) {
    auto parts = splitAtSemicolons(cubic);
    // Fewer than four parts is no curve: the named curve stands in.
    if (parts.size() >= 4) {
      // An unreadable part counts as 0: "0.25;abc;0.25;1" gives (0.25, 0, 0.25, 1). Parts beyond
      // the fourth are ignored.
      auto number = [](const std::string& s) {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        return end == s.c_str() ? 0.0 : v;
      };
      return appkit::CAMediaTimingFunction::functionWithControlPoints(number(parts[0]), number(parts[1]),
                                                                      number(parts[2]), number(parts[3]));
    }
  }
  return appkit::CAMediaTimingFunction::functionWithName(curveNameForCurve(keyframe.curve()));
}

const char* TDUIView::curveNameForCurve(const std::optional<std::string>& curve) {
  if (curve == "linear") return appkit::kCAMediaTimingFunctionLinear;
  if (curve == "ease-in") return appkit::kCAMediaTimingFunctionEaseIn;
  if (curve == "ease-out") return appkit::kCAMediaTimingFunctionEaseOut;
  // Any other name, and no name at all, falls back to ease-in-ease-out.
  return appkit::kCAMediaTimingFunctionEaseInEaseOut;
}

double TDUIView::totalAnimationsDuration() const {
  // Sums each transition's total time, as if they played back to back as `playAllAnimations` plays
  // them, without the play factor.
  double total = 0;
  if (auto model = representedModel())
    for (const auto& t : model->animations()) total += t->totalAnimationTime();
  return total;
}

}  // namespace zelto
