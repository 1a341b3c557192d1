// The transitions of a component: queries, adding a transition for an
// event (one target state per origin, event and target), chaining keyframe
// animations, rebuilding, and the entry transition kept first in `actions`.
#include <algorithm>
#include <functional>

#include "platform/foundation/console.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/timeline.h"
#include "plugin/model/view.h"

namespace zelto {
namespace {

using Transition = TDModelActionScriptAnimation;

// A null state maps to nullopt, so the queries below match it against transitions whose origin or
// target name is unset.
std::optional<std::string> nameOf(const TDModelViewStatePtr& state) { return state ? state->name : std::nullopt; }

// Keeps, in `actions` order, only the actions that are animation transitions and pass `keep`.
TDModelView::Transitions transitionsWhere(const std::vector<TDModelActionPtr>& actions,
                                          const std::function<bool(const Transition&)>& keep) {
  TDModelView::Transitions out;
  for (const auto& action : actions)
    if (auto transition = std::dynamic_pointer_cast<Transition>(action); transition && keep(*transition))
      out.push_back(std::move(transition));
  return out;
}

}  // namespace

// ---- queries ----

TDModelView::Transitions TDModelView::animations() const {
  // Origin-less transitions (the entry transition) are excluded.
  return transitionsWhere(actions, [](const Transition& t) { return t.originStateName.has_value(); });
}

// A null state selects the transitions with no origin, which are the entry transitions.
TDModelView::Transitions TDModelView::animationsFromState(const TDModelViewStatePtr& state) const {
  const std::optional<std::string> name = nameOf(state);
  return transitionsWhere(actions, [&](const Transition& t) { return t.originStateName == name; });
}

// Only transitions with an origin count, so the entry transition never appears here. A null state
// selects transitions that have an origin but no target.
TDModelView::Transitions TDModelView::animationsToState(const TDModelViewStatePtr& state) const {
  const std::optional<std::string> name = nameOf(state);
  return transitionsWhere(actions,
                          [&](const Transition& t) { return t.originStateName && t.targetStateName == name; });
}

// Both names are required; if either state is null or unnamed, the result is empty.
TDModelView::Transitions TDModelView::animationsFromState(const TDModelViewStatePtr& origin,
                                                         const TDModelViewStatePtr& target) const {
  const std::optional<std::string> from = nameOf(origin), to = nameOf(target);
  if (!from || !to) return {};
  return transitionsWhere(actions,
                          [&](const Transition& t) { return t.originStateName == from && t.targetStateName == to; });
}

// The first origin-less transition in `actions` order, or null.
TDModelActionScriptAnimationPtr TDModelView::backwardCompatibilityAnimation() const {
  Transitions entries = animationsFromState(nullptr);
  return entries.empty() ? nullptr : entries.front();
}

// ---- changes ----

TDModelActionScriptAnimationPtr TDModelView::addAnimationFrom(const TDModelViewStatePtr& origin,
                                                              const TDModelViewStatePtr& target,
                                                              const std::string& event,
                                                              const TDModelViewPtr& listenerTarget) {
  // Refused when origin and target are the same state, including when both are null.
  if (origin == target) return nullptr;
  // Reuses the existing transition for this origin/target pair, so each pair keeps one transition
  // and a new event only adds a listener to it.
  Transitions existing = animationsFromState(origin, target);
  TDModelActionScriptAnimationPtr transition = existing.empty() ? nullptr : existing.front();
  if (!transition) {
    transition = Transition::newScriptAnimationFromState(origin, target, self());
    actions.push_back(transition);
  }

  // Listener paths assume the component is the root of its live tree, as
  // it is in the editor.
  const std::string viewPath = listenerTarget ? listenerTarget->viewPath() : "";
  // "this" is used when there is no listener target, the target's path is empty, or the event is
  // "timer". Otherwise the path is prefixed: a viewPath of "card" becomes "this;card".
  const std::string path = viewPath.empty() || event == "timer" ? "this" : "this;" + viewPath;
  // When a listener comes back, it posts the notification of type 7; otherwise the transition
  // posts its own.
  if (auto listener = transition->addListenerWithTarget(path, event))
    listener->postUpdateNotificationType(7);
  else
    transition->postUpdateNotification();

  // Other transitions from the same origin lose their listeners for the same event and target, so
  // one event in a state leads to one target. Transitions left with no listeners are then removed.
  removeConflictingListenersOf(transition, event, path);
  removeActionsWithoutListeners();
  return transition;
}

void TDModelView::removeConflictingListenersOf(const TDModelActionScriptAnimationPtr& transition,
                                               const std::string& event, const std::string& target) {
  if (!transition) return;
  for (const auto& other : animations()) {
    // Skips the transition itself, transitions from other origins, and those without a listener
    // list.
    if (other == transition || other->originStateName != transition->originStateName || !other->listeners) continue;
    std::erase_if(*other->listeners, [&](const std::shared_ptr<TDModelEventListener>& listener) {
      return listener && listener->target() == target && listener->event == event;
    });
  }
}

// Removes every animation transition whose listener list is null or empty. Actions of other kinds
// are kept.
void TDModelView::removeActionsWithoutListeners() {
  std::erase_if(actions, [](const TDModelActionPtr& action) {
    return std::dynamic_pointer_cast<Transition>(action) && (!action->listeners || action->listeners->empty());
  });
}

// Assumes the new state was just appended, so the state before the last one is the origin. With
// states [a, b, c] the transition goes from b to c; with fewer than two states the origin is null.
void TDModelView::addAnimationToState(const TDModelViewStatePtr& state) {
  const bool hasStateBefore = states && states->size() >= 2;
  addAnimationFromState(hasStateBefore ? (*states)[states->size() - 2] : nullptr, state);
}

// Chains keyframe animations: the new transition's timer listener is turned into an "animationend"
// listener naming the transition. A null target is logged and nothing else happens.
void TDModelView::addAnimationFromState(const TDModelViewStatePtr& origin, const TDModelViewStatePtr& target) {
  ns::logToConsole("Added from " + nameOf(origin).value_or("(null)") + " to " + nameOf(target).value_or("(null)"));
  if (!target) return;
  auto transition = Transition::newScriptAnimationFromState(origin, target, self());
  actions.push_back(transition);
  auto listener = transition->addListenerWithTimer(0);
  listener->animationName = transition->name;
  listener->event = "animationend";
  postUpdateNotification();
}

void TDModelView::removeScriptAnimation(const TDModelActionScriptAnimationPtr& transition) {
  if (!transition) return;
  // Removes every action equal to `transition` by isEqual, not only the same pointer.
  std::erase_if(actions, [&](const TDModelActionPtr& action) { return action && action->isEqual(*transition); });
}

// Rebuilds both the transitions leaving `state` and those entering it.
void TDModelView::updateAllAnimationsForState(const TDModelViewStatePtr& state) {
  updateAnimations(animationsFromState(state));
  updateAnimations(animationsToState(state));
}

void TDModelView::updateAnimations(const Transitions& transitions) {
  for (const auto& transition : transitions) {
    if (!transition) continue;
    TDModelViewStatePtr origin = stateNamed(transition->originStateName);
    TDModelViewStatePtr target = stateNamed(transition->targetStateName);
    // A transition is left untouched when a name it carries resolves to no state, or when neither
    // end resolves. For example, an origin "a" whose state was deleted is skipped. The entry
    // transition, with no origin and an existing target, passes.
    const bool missing = (!origin && !target) || (transition->originStateName && !origin) ||
                         (transition->targetStateName && !target);
    if (!missing) transition->updateWithOriginState(origin, target, self());
  }
}

// Keeps exactly one entry transition, first in `actions`, aimed at the default state and fired by
// a single timer listener. Every one of its keyframes has zero duration and delay.
void TDModelView::updateBackwardCompatibility() {
  tpProtect("-[TDModelView updateBackwardCompatibility]", [&] {
    TDModelActionScriptAnimationPtr entry = backwardCompatibilityAnimation();
    if (entry)
      entry->targetStateName = defaultStateName;
    else
      entry = Transition::newScriptAnimationFromState(nullptr, defaultState(), self());

    // An existing single "timer" listener is kept; any other listener list is replaced by one
    // timer listener.
    const bool oneTimer = entry->listeners && entry->listeners->size() == 1 && entry->listeners->front() &&
                          entry->listeners->front()->event == "timer";
    if (!oneTimer) {
      entry->listeners.reset();
      entry->addListenerWithTarget(std::nullopt, "timer");
    }

    // Removing and then inserting at the front leaves a single entry transition. This holds
    // whether it was found or newly made.
    removeScriptAnimation(entry);
    actions.insert(actions.begin(), entry);

    entry->updateWithOriginState(nullptr, defaultState(), self(), false);
    for (const auto& timeline : entry->timelines) {
      if (!timeline) continue;
      for (const auto& keyframe : timeline->animations)
        if (keyframe) keyframe->duration = keyframe->delay = 0;
    }
  });
}

}  // namespace zelto
