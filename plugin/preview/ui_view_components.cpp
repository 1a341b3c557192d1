// The component runtime: a running component listens, on the views its
// current state's transitions name, for taps, the mouse entering or
// leaving, and a timer. A firing listener moves it to the transition's
// target state at once (the new state's taps and hovers listen at once)
// and plays the transition; only once that has played does the new
// state's timer start. Stale work is recognised by tokens: a completion
// that finds another run token, or a timer whose map entry was replaced,
// does nothing.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "plugin/model/timeline.h"
#include "plugin/preview/heat_map.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

namespace {

// These are the codes `updateInteractionMaskWithMap` looks for in a map.
constexpr std::uint64_t kMaskedInteractions[] = {kTDInteractionTap, kTDInteractionMouseEnter,
                                                 kTDInteractionMouseLeave, kTDInteractionPointerMoved};

// Gives null for subviews that are not live views.
TDUIView* asLiveView(const std::shared_ptr<appkit::NSView>& view) { return dynamic_cast<TDUIView*>(view.get()); }

}  // namespace

// ---- keys and masks ----

std::string TDUIView::actionMapKeyForView(const TDUIView* view, std::uint64_t interaction) {
  // One counter serves every view, and identity 0 stands for no view. The identity is printed in
  // hex and the code in decimal, so a view numbered 26 with the mouse-leave code gives "1a-4", and
  // a null view with a tap gives "0-1".
  static std::uint64_t lastIdentity = 0;
  std::uint64_t identity = 0;
  if (view) {
    // `componentIdentity_` is mutable, so a const pointer can still be given its identity on first
    // use.
    if (!view->componentIdentity_) view->componentIdentity_ = ++lastIdentity;
    identity = view->componentIdentity_;
  }
  char key[48];
  std::snprintf(key, sizeof key, "%" PRIx64 "-%" PRIu64, identity, interaction);
  return key;
}

std::uint64_t TDUIView::interactionMaskForEvent(const std::optional<std::string>& event) {
  if (event == "click") return kTDInteractionTap;
  if (event == "mouseenter") return kTDInteractionMouseEnter;
  if (event == "mouseleave") return kTDInteractionMouseLeave;
  return 0;  // no event carries it ("animationend" among them)
}

// Rebuilds the mask from scratch out of this view's keys in the map; keys for tap and mouse-leave
// give 1 | 4 = 5.
void TDUIView::updateInteractionMaskWithMap(const ComponentActionMap& map) {
  std::uint64_t mask = 0;
  for (std::uint64_t code : kMaskedInteractions)
    if (map.count(actionMapKeyForView(this, code))) mask |= code;
  interactionsMask = mask;
}

// ---- the tree ----

TDUIViewPtr TDUIView::containingComponent() {
  // The walk starts at the container, so a component's containing component is one above it, not
  // itself. If no component is above, the topmost live view is returned.
  auto container = uiContainer();
  if (!container) return uiSelf();
  for (auto view = container;; view = view->uiContainer()) {
    auto up = view->uiContainer();
    if (view->isComponent() || !up) return view;
  }
}

void TDUIView::eachNestedComponent(const std::function<void(TDUIView&)>& step) {
  // Works on a copy, so a step may change the subviews. A subview that is not a live view is
  // skipped together with everything below it.
  for (const auto& sub : std::vector(subviews())) {
    auto* live = asLiveView(sub);
    if (!live) continue;
    if (live->isComponent()) step(*live);
    live->eachNestedComponent(step);
  }
}

// ---- running, stopping, resetting ----

void TDUIView::runAsComponent() {
  runAsComponentNonRecursive();
  runNestedComponents();
}

void TDUIView::runAsComponentNonRecursive() {
  auto model = representedModel_;
  if (!model) return;
  // Completions holding the previous run token now do nothing.
  componentRun = std::make_shared<rt::Object>();
  // Pending keyframes compare their token against null and drop; the next `playAnimation` creates
  // a new token.
  playStartTime = nullptr;  // keyframes still pending from earlier are dropped
  model->migrateStateZero();
  removeListeners();
  componentState = model->defaultState();
  addListenersForState(componentState, true);
  // The component's own view reports its events to the component itself.
  interactionsDelegate = std::static_pointer_cast<TDUIViewInteractionsDelegate>(uiSelf());
}

void TDUIView::runNestedComponents() {
  eachNestedComponent([](TDUIView& nested) {
    auto model = nested.representedModel();
    model->migrateStateZero();
    // Each nested component is put back in its default state and its views are refreshed before
    // its listeners look them up.
    model->applyModelState(model->defaultState());
    nested.updateFromModelRecursive();
    nested.runAsComponentNonRecursive();
  });
}

void TDUIView::stopComponent() {
  // Cleared first, so any transition completing later is ignored.
  componentRun = nullptr;
  removeListeners();
  removeNestedListeners();
  componentState = representedModel_ ? representedModel_->defaultState() : nullptr;
  componentInteractiveViews.clear();
  componentActionMap.clear();
  componentHoveredView = nullptr;
  stopNestedComponents();
}

void TDUIView::stopNestedComponents() {
  eachNestedComponent([](TDUIView& nested) { nested.stopComponent(); });
}

void TDUIView::resetComponentState() {
  resetComponentStateNonRecursive();
  resetNestedComponents();
}

void TDUIView::resetComponentStateNonRecursive() {
  // Stopping also stops every nested component. The overrides are then cleared, so the model shows
  // only the default state's values.
  stopComponent();
  auto model = representedModel_;
  if (!model) return;
  componentState = model->defaultState();
  model->clearOverridesRecursive();
  model->applyModelState(componentState);
  updateFromModelRecursive();
}

void TDUIView::resetNestedComponents() {
  eachNestedComponent([](TDUIView& nested) { nested.resetComponentStateNonRecursive(); });
}

// ---- listeners ----

void TDUIView::addListenersForState(const TDModelViewStatePtr& state, bool includeTimers) {
  // Built in locals and assigned at the end, so the new lists replace the old ones whole.
  std::vector<std::weak_ptr<TDUIView>> views;
  ComponentActionMap map;
  if (representedModel_)
    // Those leaving the state by name; with no name, those without an origin.
    for (const auto& transition : representedModel_->animationsFromState(state)) {
      if (!transition->listeners) continue;
      for (const auto& listener : *transition->listeners) {
        // When timers are left out, the new state's timer waits until its transition has played.
        if (!listener || (!includeTimers && listener->event == "timer")) continue;
        // Timer listeners and listeners whose view cannot be found return null and are not
        // recorded.
        if (auto view = addListener(listener, transition, map)) views.push_back(view);
      }
    }
  componentInteractiveViews = std::move(views);
  componentActionMap = std::move(map);
}

TDUIViewPtr TDUIView::addListener(const std::shared_ptr<TDModelEventListener>& listener,
                                  const TDModelActionScriptAnimationPtr& action, ComponentActionMap& actionMap) {
  // A listener without a target is skipped, even a timer.
  if (!listener->target()) return nullptr;
  if (listener->event == "timer") {
    addTimerFor(listener, action, actionMap);
    return nullptr;
  }
  auto target = representedModel_ ? representedModel_->modelWithRelativePath(*listener->target()) : nullptr;
  auto view = target ? std::dynamic_pointer_cast<TDUIView>(target->relatedUIElement.lock()) : nullptr;
  if (!view) return nullptr;
  // An unknown event gives 0: the key is still stored but adds nothing to the mask.
  std::uint64_t code = interactionMaskForEvent(listener->event);
  // A view listened on by two components reports to whichever added its listener last.
  view->interactionsDelegate = std::static_pointer_cast<TDUIViewInteractionsDelegate>(uiSelf());
  view->interactionsMask |= code;
  view->resetCursorRects();
  // A second transition for the same view and event overwrites the first.
  actionMap[actionMapKeyForView(view.get(), code)] = action;
  return view;
}

void TDUIView::addTimerFor(const std::shared_ptr<TDModelEventListener>& listener,
                           const TDModelActionScriptAnimationPtr& action, ComponentActionMap& actionMap) {
  // A state has one timer entry; a later timer listener replaces both the entry and the running
  // timer.
  actionMap[kComponentTimerKey] = action;
  if (componentTimer) componentTimer->invalidate();
  // Timers keep real time: the play factor stretches transitions only.
  std::weak_ptr<TDUIView> weak = uiSelf();
  componentTimer = ns::RunLoop::main().scheduleTimer(listener->timerMS / 1000, false, [weak, action](ns::Timer&) {
    auto self = weak.lock();
    // A timer does nothing once its view is gone or out of a window.
    if (!self || !self->window()) return;
    auto entry = self->componentActionMap.find(kComponentTimerKey);
    // Compared by action, so a timer whose entry was replaced or cleared by a state change does
    // nothing.
    if (entry == self->componentActionMap.end() || entry->second != action) return;
    self->componentExecuteAnimation(action);
  });
}

void TDUIView::removeListeners() {
  if (componentTimer) componentTimer->invalidate();
  componentTimer = nullptr;
  for (const auto& weak : componentInteractiveViews)
    if (auto view = weak.lock()) {
      // Clears the masks this component set on the views it listened on.
      view->interactionsMask = 0;
      view->resetCursorRects();
    }
  // The containing component's listeners on this view stay in force.
  if (auto outer = containingComponent()) {
    const auto& listed = outer->componentInteractiveViews;
    bool listedThere = std::any_of(listed.begin(), listed.end(),
                                   [this](const std::weak_ptr<TDUIView>& v) { return v.lock().get() == this; });
    // The mask is restored from the outer component's map, since the clearing above may have
    // zeroed this view's mask as well. For example, an outer tap listener on this view gives back
    // mask 1.
    if (listedThere) updateInteractionMaskWithMap(outer->componentActionMap);
  }
  // `componentInteractiveViews` is left as it is; `addListenersForState` replaces it.
  componentActionMap.clear();
}

void TDUIView::removeNestedListeners() {
  eachNestedComponent([](TDUIView& nested) { nested.removeListeners(); });
}

// ---- events ----

void TDUIView::viewDidReceiveEventForInteraction(const TDUIViewPtr& view, std::uint64_t interaction) {
  viewDidReceiveEventForInteraction(view, interaction, {});
}

void TDUIView::viewDidReceiveEventForInteraction(const TDUIViewPtr& view, std::uint64_t interaction,
                                                 std::vector<const TDUIView*> responded) {
  // Stops an event from being handled twice as it is passed between nested and outer components.
  if (std::find(responded.begin(), responded.end(), this) != responded.end()) return;
  if (interaction == kTDInteractionPointerMoved) {
    // Pointer moves go to hover tracking at the root, which turns a change of hovered view into
    // leave and enter events.
    if (auto root = std::dynamic_pointer_cast<TDUIView>(rootContainerView())) {
      root->updateComponentHover(view);
      root->updateComponentHoverNested(view);
    }
    return;
  }
  TDModelActionScriptAnimationPtr transition;
  // A null view is looked up under identity 0.
  if (auto found = componentActionMap.find(actionMapKeyForView(view.get(), interaction));
      found != componentActionMap.end())
    transition = found->second;
  componentExecuteAnimation(transition);
  // `responded` is taken by value, so each forwarded call gets its own copy of the list.
  responded.push_back(this);
  if (view.get() != this) {
    // A nested component's own view: that component handles it too.
    if (view && view->isComponent()) view->viewDidReceiveEventForInteraction(view, interaction, responded);
    return;
  }
  auto outer = containingComponent();
  // An event on this component's own view goes to the outer component too. At the top, a tap that
  // found no transition shows the heat map instead.
  if (isComponent() && outer.get() != this)
    outer->viewDidReceiveEventForInteraction(view, interaction, responded);
  else if (interaction == kTDInteractionTap && !transition)
    showComponentHeatMap();
}

void TDUIView::componentExecuteAnimation(const TDModelActionScriptAnimationPtr& transition) {
  if (!transition || !representedModel_) return;
  removeListeners();
  auto state = representedModel_->stateNamed(transition->targetStateName);
  // Taps and hovers of the new state listen during the transition; its timer is left for the
  // completion.
  componentState = state;
  addListenersForState(state, false);
  std::weak_ptr<TDUIView> weak = uiSelf();
  // If the component is stopped or run again during the transition, the token changes and the
  // completion skips.
  rt::ObjectPtr run = componentRun;
  playAnimation(transition, [weak, run, state] {
    auto self = weak.lock();
    if (!self || self->componentRun != run) return;
    self->removeListeners();
    self->addListenersForState(state, true);
  });
}

void TDUIView::updateComponentHover(const TDUIViewPtr& view) {
  // An unchanged view sends nothing. A first hover sends a mouse-leave for a null view, which is
  // keyed "0-4".
  if (view == componentHoveredView) return;
  auto previous = componentHoveredView;
  viewDidReceiveEventForInteraction(previous, kTDInteractionMouseLeave);
  componentHoveredView = view;
  viewDidReceiveEventForInteraction(view, kTDInteractionMouseEnter);
}

void TDUIView::updateComponentHoverNested(const TDUIViewPtr& view) {
  // Each nested component tracks its own hovered view.
  eachNestedComponent([&view](TDUIView& nested) { nested.updateComponentHover(view); });
}

void TDUIView::showComponentHeatMap() {
  // Skipped when the heat map is disabled for this component.
  if (!componentHeatMapDisabled) TDComponentHeatMap::showHeatMapForComponent(uiSelf());
}

}  // namespace zelto
