// The state operations of a component: lookup, adding and naming states,
// applying a state, the default state, renaming and the migration of
// components made before states had names.
#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/action_paths.h"
#include "plugin/model/timeline.h"
#include "plugin/model/view.h"

namespace zelto {

// Returns the first state whose name equals `name` exactly, skipping null entries. An absent or
// empty name, or a missing states list, gives null.
TDModelViewStatePtr TDModelView::stateNamed(const std::optional<std::string>& name) const {
  if (!name || name->empty() || !states) return nullptr;
  auto found = std::find_if(states->begin(), states->end(),
                            [&](const TDModelViewStatePtr& state) { return state && state->name == name; });
  return found == states->end() ? nullptr : *found;
}

void TDModelView::addState(const TDModelViewStatePtr& state) {
  if (!state) return;
  if (!states) states.emplace();
  states->push_back(state);
  postUpdateNotification();
  ns::NotificationCenter::defaultCenter().post(kTimelineStateAdded, shared_from_this());
}

TDModelViewStatePtr TDModelView::addStateWithSuggestedName(const std::optional<std::string>& name) {
  auto state = create<TDModelViewState>();
  state->name = generateUniqueStateName(name);
  addState(state);
  return state;
}

// Always appends a counter starting at 1, even when the stem itself is free. With no base,
// "keyframe1" is returned, or "keyframe2" if that is taken. The loop stops at the first candidate
// that stateNamed does not find.
std::string TDModelView::generateUniqueStateName(const std::optional<std::string>& base) const {
  const std::string stem = base.value_or("keyframe");
  for (unsigned k = 1;; ++k) {
    std::string candidate = stem + std::to_string(k);
    if (!stateNamed(candidate)) return candidate;
  }
}

// Each override path is resolved against the receiver, and paths that resolve to no view are
// skipped. A value holding a model is set through that model's copy(); if the copy is null, the
// value itself is set.
void TDModelView::applyModelState(const TDModelViewStatePtr& state) {
  if (!state) return;
  // "this" steps are skipped when resolving, so "this" alone names the
  // receiver and "this;card" its child card.
  for (const auto& [path, fields] : state->overrides.dict()) {
    TDModelViewPtr view = modelWithRelativePath(pathWithCurrentDelimiter(path));
    if (!view) continue;
    for (const auto& [field, value] : fields.dict()) {
      auto model = value.as<TDModel>();
      auto copy = model ? model->copy() : nullptr;
      view->setValueForKey(field, copy ? rt::Value(copy) : value);
    }
  }
}

// Depth-first: the receiver is cleared before its subviews, and null children are skipped.
void TDModelView::clearOverridesRecursive() {
  clearOverrides();
  for (const auto& child : subviews)
    if (child) child->clearOverridesRecursive();
}

// Falls back to the first state's name when the default names no existing state. For an
// "animation" timeline it also falls back whenever the default differs from the first state.
// Example: states [initial, open] with default "open" on an animation timeline gives "initial".
// With no states, or a null first state, the result is nullopt.
void TDModelView::validateDefaultStateName() {
  const std::optional<std::string> first =
      states && !states->empty() && states->front() ? states->front()->name : std::nullopt;
  const bool namesNoState = defaultStateName && !stateNamed(defaultStateName);
  if (namesNoState || (timelineType == "animation" && defaultStateName != first)) defaultStateName = first;
}

// Renames the state in place and every reference to `oldName`: action origins,
// animation-transition targets and the default state name.
void TDModelView::refactorStateNameFrom(const std::string& oldName, const std::string& newName) {
  if (auto state = stateNamed(oldName)) state->name = newName;
  for (const auto& action : actions) {
    if (!action) continue;
    if (action->originStateName == oldName) action->originStateName = newName;
    if (auto transition = std::dynamic_pointer_cast<TDModelActionScriptAnimation>(action);
        transition && transition->targetStateName == oldName)
      transition->targetStateName = newName;
  }
  if (defaultStateName == oldName) defaultStateName = newName;
}

// Acts only when there is no default state name and the component has a timeline type; otherwise
// it returns false. A new state is put first and made the default. It is named "initial", or
// "initial1", "initial2"… when "initial" is taken.
bool TDModelView::migrateStateZero() {
  return tpProtect("-[TDModelView migrateStateZero]", [&] {
    if (defaultStateName || !timelineType) return false;
    auto initial = create<TDModelViewState>();
    initial->name = stateNamed("initial") ? generateUniqueStateName("initial") : "initial";
    if (!states) states.emplace();
    states->insert(states->begin(), initial);
    defaultStateName = initial->name;

    // Both groups are collected first: a transition given the new origin
    // must not then count as one with an origin but no target.
    const Transitions withoutOrigin = animationsFromState(nullptr);
    const Transitions withoutTarget = animationsToState(nullptr);
    for (const auto& transition : withoutOrigin) transition->originStateName = initial->name;
    for (const auto& transition : withoutTarget) transition->targetStateName = initial->name;

    // The entry transition is rebuilt so that it targets the new default state.
    updateBackwardCompatibility();
    return true;
  });
}

// Pre-order walk over all descendants, not only direct children: a component nested inside another
// nested component is also listed, after its ancestor.
std::vector<TDModelViewPtr> TDModelView::nestedComponents() const {
  std::vector<TDModelViewPtr> out;
  for (const auto& child : subviews) {
    if (!child) continue;
    if (child->timelineType) out.push_back(child);
    const std::vector<TDModelViewPtr> below = child->nestedComponents();
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

}  // namespace zelto
