/*
 * Keeps the editor's shared selection and transition state and tells weakly held subscribers when
 * it changes. Each setter stores its value and calls notify, which walks a copy of the subscriber
 * list, skips dead entries and runtime objects whose class does not list the callback's selector,
 * and calls the rest in order. The single selected view is kept marked as selected, and
 * setSelectedViews makes the last member of the new set that view. Changing the view selection
 * clears the selected action, and selecting a transition action also makes it the active
 * transition. make wires the model-update observer that the destructor removes.
 */
#include "plugin/preview/window_context.h"

#include <algorithm>

#include "platform/appkit/window.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/key_window.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/timeline.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

RT_DEFINE_CLASS(TDWindowContext, rt::Object, "addSubscriber:", "removeSubscriber:", "setSelectedView:",
                "selectStateOf:", "multipleSelectedViews", "setSelectedViews:", "addSelectedView:",
                "removeSelectedView:", "clearSelectedViews", "clearSelection", "selectedStateViews",
                "setSelectedStateViews:", "selectedStateView", "selectedViewStateView", "selectedAction",
                "setSelectedAction:", "activeAnimation", "setActiveAnimation:owner:", "defaultStateName",
                "handleStatesChange", "setIsPlayingAnimation:", "notifyStatesContainerUpdated", "notifyZoomUpdated",
                "notifyActionOverlayDismissed", "isApplyingUndo", "actions", "model", "setModel:", "undoManager",
                "modelUpdated:", "runBlock:", "clearUndoActions")

namespace {

// Ends any text editing in the window.
void endEditingInMainWindow() {
  if (auto window = keyDocumentWindow()) window->makeFirstResponder(window);
}

template <class T>
bool containsEqual(const std::vector<std::shared_ptr<T>>& list, const rt::Object* object) {
  // A null object or null entries never match; members are compared with isEqual, not by identity.
  return object && std::any_of(list.begin(), list.end(), [&](const auto& e) { return e && e->isEqual(*object); });
}

}  // namespace

std::shared_ptr<TDWindowContext> TDWindowContext::make() {
  auto context = std::make_shared<TDWindowContext>();
  // The observer holds only a weak pointer, so it cannot keep the context alive; a context built
  // with the plain constructor observes nothing.
  std::weak_ptr<TDWindowContext> weak = context;
  context->modelObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
      kModelUpdatedNotification, nullptr, [weak](const ns::Notification& n) {
        if (auto c = weak.lock()) c->modelUpdated(n);
      });
  return context;
}

TDWindowContext::TDWindowContext()
    : selectedViews_(std::make_shared<TDUIViewOrderedSet>()),
      selectedStateViews_(std::make_shared<TPStateViewArray>()),
      undoManager_(std::make_shared<sketch::UndoManager>()) {}

TDWindowContext::~TDWindowContext() {
  if (modelObserver_) ns::NotificationCenter::defaultCenter().removeObserver(modelObserver_);
}

// ---- subscribers ----

void TDWindowContext::addSubscriber(const std::shared_ptr<TDWindowContextSubscriber>& subscriber) {
  if (!subscriber) return;
  // Identity search: a dead subscriber can no longer be told apart by value.
  std::erase_if(subscribers_, [](const auto& w) { return w.expired(); });
  // Duplicates are found by identity, so a subscriber already present is not added twice.
  for (const auto& w : subscribers_)
    if (w.lock() == subscriber) return;
  subscribers_.push_back(subscriber);
}

void TDWindowContext::removeSubscriber(const TDWindowContextSubscriber* subscriber) {
  // Only the first live match is removed; expired entries wait for the next add to prune them. A
  // null pointer removes nothing.
  auto found = std::find_if(subscribers_.begin(), subscribers_.end(),
                            [&](const auto& w) { return subscriber && w.lock().get() == subscriber; });
  if (found != subscribers_.end()) subscribers_.erase(found);
}

void TDWindowContext::notify(const char* selector, Callback callback) {
  // The copy is taken before the protected block, so callbacks may add or remove subscribers
  // without disturbing this pass.
  const auto pass = subscribers_;
  tpProtect("-[TDWindowContext notifySubscribers:]", [&] {
    for (const auto& weak : pass) {
      auto subscriber = weak.lock();
      if (!subscriber) continue;
      auto* object = dynamic_cast<rt::Object*>(subscriber.get());
      // Subscribers that are not runtime objects get every callback.
      if (object && !object->respondsToSelector(selector)) continue;
      ((*subscriber).*callback)(*this);
    }
  });
}

// ---- selection ----

void TDWindowContext::setSelectedView(const TDUIViewPtr& view) {
  lastSelectionWasAnimation = false;
  if (view == selectedView_) return;
  // A null view, or one with no container view, selects the state holding it instead.
  if (!view || !view->containerView()) {
    selectStateOf(view);
    return;
  }
  if (selectedView_) selectedView_->setSelected(false);
  selectedView_ = view;
  view->setSelected(true);
  endEditingInMainWindow();
  // A new one-member set, so holders of the old set keep the old contents.
  selectedViews_ = std::make_shared<TDUIViewOrderedSet>(TDUIViewOrderedSet{view});
  // Clearing the action notifies its subscribers before the selected-views news goes out.
  setSelectedAction(nullptr);
  notify("windowContextSelectedViewsUpdated:", &TDWindowContextSubscriber::windowContextSelectedViewsUpdated);
}

void TDWindowContext::selectStateOf(const TDUIViewPtr& view) {
  lastSelectionWasAnimation = false;
  selectedView_ = nullptr;
  selectedViews_ = std::make_shared<TDUIViewOrderedSet>();
  notify("windowContextSelectedViewsUpdated:", &TDWindowContextSubscriber::windowContextSelectedViewsUpdated);
  // Subscribers hear of the cleared view selection first; then the first state view whose root
  // matches is selected, and if none matches the state selection is left as it was.
  auto root = view ? view->rootContainerView() : nullptr;
  auto states = container();
  if (!root || !states) return;
  for (const auto& stateView : states->stateViews()) {
    if (stateView && stateView->rootView() == root) {
      setSelectedStateViews(TPStateViewArray{stateView});
      return;
    }
  }
}

void TDWindowContext::setSelectedViews(const std::shared_ptr<TDUIViewOrderedSet>& views) {
  lastSelectionWasAnimation = false;
  if (views == selectedViews_) return;
  auto set = views ? views : std::make_shared<TDUIViewOrderedSet>();
  if (selectedView_) selectedView_->setSelected(false);
  // The last member becomes the single selected view: setting {a, b, c} leaves c marked selected.
  selectedView_ = set->empty() ? nullptr : set->back();
  if (selectedView_) selectedView_->setSelected(true);
  if (auto window = keyDocumentWindow()) {
    auto responder = window->firstResponder();
    if (responder && responder->isKindOfClass("TPStatesOutlineView")) window->makeFirstResponder(window);
  }
  setSelectedAction(nullptr);
  selectedViews_ = set;
  notify("windowContextSelectedViewsUpdated:", &TDWindowContextSubscriber::windowContextSelectedViewsUpdated);
}

void TDWindowContext::setSelectedViews(const TDUIViewOrderedSet& views) {
  auto set = std::make_shared<TDUIViewOrderedSet>();
  for (const auto& view : views)
    if (view && !listContains(*set, view)) set->push_back(view);
  setSelectedViews(set);
}

void TDWindowContext::addSelectedView(const TDUIViewPtr& view) {
  lastSelectionWasAnimation = false;
  // Edits the shared set in place and leaves the single selected view alone; subscribers are told
  // even when the view was already there.
  if (view && !listContains(*selectedViews_, view)) selectedViews_->push_back(view);
  notify("windowContextSelectedViewsUpdated:", &TDWindowContextSubscriber::windowContextSelectedViewsUpdated);
}

void TDWindowContext::removeSelectedView(const TDUIViewPtr& view) {
  // The single selected view stays as it was, even if it is the one removed.
  std::erase(*selectedViews_, view);
  notify("windowContextSelectedViewsUpdated:", &TDWindowContextSubscriber::windowContextSelectedViewsUpdated);
}

void TDWindowContext::clearSelectedViews() {
  // This can notify more than once: setSelectedView(nullptr) goes through selectStateOf, which
  // stores a fresh empty set, and the set passed here is another one, so it notifies again.
  setSelectedView(nullptr);
  setSelectedViews(std::make_shared<TDUIViewOrderedSet>());
}

void TDWindowContext::clearSelection() {
  clearSelectedViews();
  // Outside keyframe mode, or without a model, the transition is simply cleared.
  if (mode != kKeyframeMode || !model_) {
    setActiveAnimation(nullptr, nullptr);
    return;
  }
  // The model may hold an equal transition that replaced the active one.
  const auto animations = model_->animations();
  std::shared_ptr<TDModelActionScriptAnimation> next;
  if (activeAnimation_) {
    auto equal = std::find_if(animations.begin(), animations.end(),
                              [&](const auto& a) { return a && a->isEqual(*activeAnimation_); });
    if (equal != animations.end()) next = *equal;
  }
  // When no equal transition is found, the model's first one is taken, or none if it has none.
  if (!next && !animations.empty()) next = animations.front();
  setActiveAnimation(next, next ? model_ : nullptr);
}

void TDWindowContext::setSelectedStateViews(const std::shared_ptr<TPStateViewArray>& views) {
  lastSelectionWasAnimation = false;
  if (views == selectedStateViews_) return;
  selectedStateViews_ = views ? views : std::make_shared<TPStateViewArray>();
  notify("windowContextSelectedStateViewsUpdated:",
         &TDWindowContextSubscriber::windowContextSelectedStateViewsUpdated);
}

void TDWindowContext::setSelectedStateViews(const TPStateViewArray& views) {
  setSelectedStateViews(std::make_shared<TPStateViewArray>(views));
}

std::shared_ptr<TPStateView> TDWindowContext::selectedStateView() const {
  return selectedStateViews_->empty() ? nullptr : selectedStateViews_->front();
}

std::shared_ptr<TPStateView> TDWindowContext::selectedViewStateView() const {
  // Found the same way selectStateOf finds it: the state view whose root is the selected view's
  // root.
  auto root = selectedView_ ? selectedView_->rootContainerView() : nullptr;
  auto states = container();
  if (!root || !states) return nullptr;
  for (const auto& stateView : states->stateViews())
    if (stateView && stateView->rootView() == root) return stateView;
  return nullptr;
}

void TDWindowContext::setSelectedAction(const TDModelActionPtr& action) {
  if (action == selectedAction_) return;
  selectedAction_ = action;
  notify("windowContextActionUpdated:", &TDWindowContextSubscriber::windowContextActionUpdated);
  // Only a transition action changes the active transition, owned by the selected view's model, or
  // by null when no view is selected.
  if (auto transition = std::dynamic_pointer_cast<TDModelActionScriptAnimation>(action))
    setActiveAnimation(transition, selectedView_ ? selectedView_->representedModel() : nullptr);
}

void TDWindowContext::setActiveAnimation(const std::shared_ptr<TDModelActionScriptAnimation>& animation,
                                         const TDModelViewPtr& owner) {
  // A transition from no state is the component's entry: it has no timeline to show.
  auto transition = animation && animation->originStateName.value_or("").empty() ? nullptr : animation;
  // When the transition is unchanged the owner is not updated either.
  if (transition == activeAnimation_) return;
  activeAnimation_ = transition;
  activeAnimationOwner_ = owner;
  notify("windowContextActiveAnimationUpdated:", &TDWindowContextSubscriber::windowContextActiveAnimationUpdated);
}

std::string TDWindowContext::defaultStateName() const { return mode == kKeyframeMode ? "keyframe" : "state"; }

void TDWindowContext::handleStatesChange() {
  if (!model_) return;
  if (activeAnimation_) {
    const auto animations = model_->animations();
    // A transition no longer equal to any in the model is replaced by the model's first one, or
    // cleared when there is none.
    if (!containsEqual(animations, activeAnimation_.get()))
      setActiveAnimation(animations.empty() ? nullptr : animations.front(), model_);
  }
  // Missing states count as none, so a selected view is then always dropped.
  const auto states = model_->states.value_or(std::vector<TDModelViewStatePtr>{});
  auto viewState = selectedViewStateView();
  auto selectedState = selectedStateView();
  // Only one of the two is cleared: a selected view whose state is gone, otherwise a selected
  // state that is gone.
  if (selectedView_ && !(viewState && containsEqual(states, viewState->state().get())))
    setSelectedView(nullptr);
  else if (selectedState && !containsEqual(states, selectedState->state().get()))
    setSelectedStateViews(TPStateViewArray{});
}

// ---- news without state ----

void TDWindowContext::setIsPlayingAnimation(bool playing) {
  isPlayingAnimation_ = playing;
  notify("windowContextPlayingStateUpdated:", &TDWindowContextSubscriber::windowContextPlayingStateUpdated);
}

void TDWindowContext::notifyStatesContainerUpdated() {
  notify("windowContextStateContainerUpdated:", &TDWindowContextSubscriber::windowContextStateContainerUpdated);
}

void TDWindowContext::notifyZoomUpdated() {
  notify("windowContextZoomUpdated:", &TDWindowContextSubscriber::windowContextZoomUpdated);
}

void TDWindowContext::notifyActionOverlayDismissed() {
  notify("windowContextActionOverlayDismissed:", &TDWindowContextSubscriber::windowContextActionOverlayDismissed);
}

}  // namespace zelto
