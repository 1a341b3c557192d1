// The least of the editing context that the canvas calls: the primary
// selection, the selected and active transitions, and the canvas notices.
#include <algorithm>

#include "plugin/preview/interactions_services.h"
#include "plugin/preview/states_container.h"

namespace zelto {

// Makes view the only selected view and the primary one, and clears the selected action. A view
// that is already the sole selection is left alone, and a null or container-less view goes to
// selectStateOf instead.
void TDWindowContext::setSelectedView(const TDUIViewPtr& view) {
  lastSelectionWasAnimation = false;
  if (view && view == selectedView() && multipleSelectedViews().size() == 1) return;
  if (!view || !view->containerView()) {
    selectStateOf(view);
    return;
  }
  // The old primary is unmarked before the new one is marked, so a view that was already primary
  // among several is cleared, then set again, and ends up selected.
  if (auto previous = selectedView()) previous->setSelected(false);
  view->setSelected(true);
  setSelectedAction(nullptr);
  setSelectedViews({view});
}

// Clears the view selection first, so a null view or a released container still leaves no view
// selected. It then selects the first state whose root view is the view's root container view;
// with no match, setSelectedStateViews is not called.
void TDWindowContext::selectStateOf(const TDUIViewPtr& view) {
  lastSelectionWasAnimation = false;
  setSelectedViews({});
  auto container = statesContainer.lock();
  if (!view || !container) return;
  auto root = view->rootContainerView();
  for (const auto& state : container->stateViews())
    if (state->rootView() == root) {
      setSelectedStateViews({state});
      return;
    }
}

void TDWindowContext::addSelectedView(const TDUIViewPtr& view) {
  lastSelectionWasAnimation = false;
  auto views = multipleSelectedViews();
  if (view && std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
  // The primary view stays the last one.
  if (auto primary = selectedView(); primary && primary != view) {
    // For [A, B] with primary B, adding C gives [A, B, C] and then [A, C, B].
    std::erase(views, primary);
    views.push_back(primary);
  }
  setSelectedViews(views);
}

void TDWindowContext::removeSelectedView(const TDUIViewPtr& view) {
  auto views = multipleSelectedViews();
  // Every copy of view is erased; a view not in the list still re-sends the same list.
  std::erase(views, view);
  setSelectedViews(views);
}

// Uses the same root lookup as selectStateOf, but for the primary view, and it selects nothing.
std::shared_ptr<TPStateView> TDWindowContext::selectedViewStateView() const {
  auto view = selectedView();
  auto container = statesContainer.lock();
  if (!view || !container) return nullptr;
  auto root = view->rootContainerView();
  for (const auto& state : container->stateViews())
    if (state->rootView() == root) return state;
  return nullptr;
}

void TDWindowContext::setSelectedAction(const TDModelActionPtr& action) {
  if (action == selectedAction_) return;
  selectedAction_ = action;
  notify("windowContextActionUpdated:", &TDWindowContextSubscriber::windowContextActionUpdated);
  // Only a script animation also becomes the active animation, owned by the primary view's model
  // or by none; other actions leave the active animation as it was.
  if (auto transition = std::dynamic_pointer_cast<TDModelActionScriptAnimation>(action)) {
    auto view = selectedView();
    setActiveAnimation(transition, view ? view->representedModel() : nullptr);
  }
}

void TDWindowContext::setActiveAnimation(TDModelActionScriptAnimationPtr animation, const TDModelViewPtr& owner) {
  // An animation with no or an empty origin state name counts as none, so passing it clears the
  // active one; the owner only changes when the animation does.
  if (animation && (!animation->originStateName || animation->originStateName->empty())) animation = nullptr;
  if (animation == activeAnimation_) return;
  activeAnimation_ = std::move(animation);
  activeAnimationOwner_ = owner;
  notify("windowContextActiveAnimationUpdated:", &TDWindowContextSubscriber::windowContextActiveAnimationUpdated);
}

void TDWindowContext::notifyStatesContainerUpdated() {
  notify("windowContextStateContainerUpdated:", &TDWindowContextSubscriber::windowContextStateContainerUpdated);
}

void TDWindowContext::notifyZoomUpdated() {
  notify("windowContextZoomUpdated:", &TDWindowContextSubscriber::windowContextZoomUpdated);
}

}  // namespace zelto
