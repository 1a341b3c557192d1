/*
 * Stands in for the live UI tree and builds the views and actions the model tests use.
 * TestLiveElement gives each shown view one element that points back at it, owns its child
 * elements and keeps only a weak link to its container, so a view finds its parent and root by
 * walking those links. The helpers make views with IDs and subviews, transitions and call actions
 * that hold a path, and pathsOf lists every path an action holds: listener targets first, then
 * timeline targets, then reference paths.
 */
#include "tests/plugin/model/view_test_doubles.h"

namespace zelto::test {

// The returned element owns the whole element tree through children_; each child links back to it
// only weakly.
std::shared_ptr<TestLiveElement> TestLiveElement::showTree(const TDModelViewPtr& root) {
  auto element = std::make_shared<TestLiveElement>();
  element->setRepresentedModel(root);
  for (const auto& child : root->subviews) {
    auto childElement = showTree(child);
    childElement->container_ = element;
    element->children_.push_back(std::move(childElement));
  }
  return element;
}

void TestLiveElement::setRepresentedModel(const TDModelViewPtr& model) {
  if (model == model_) return;
  if (model_) {
    // Clears the view's link only if it still points here, so another element showing the same
    // view keeps its link.
    if (model_->relatedUIElement.lock().get() == this) model_->relatedUIElement.reset();
    model_->allRelatedUIElements().removeObject(shared_from_this());
  }
  model_ = model;
  if (model_) {
    model_->relatedUIElement = self();
    model_->allRelatedUIElements().addObject(shared_from_this());
  }
}

TDModelViewPtr TestLiveElement::modelViewOfSuperView(const TDModelViewPtr&) {
  auto container = container_.lock();
  return container ? container->model_ : nullptr;
}

TDModelViewPtr TestLiveElement::modelViewOfRootView(const TDModelViewPtr&) {
  auto root = self();
  while (auto up = root->container_.lock()) root = up;
  return root->model_;
}

ZELTO_DEFINE_MODEL(TestLabel, TDModelView, (ModelOptions{.prefix = "Label"}))

std::shared_ptr<TDModelActionScriptAnimation> transitionTargeting(const std::string& path) {
  auto transition = TDModel::create<TDModelActionScriptAnimation>();
  transition->addListenerWithTarget(path, "click");
  transition->timeLineForModelWithRelativePath(path);
  return transition;
}

std::shared_ptr<TDModelActionCallAction> callingAt(const std::string& path) {
  auto call = TDModel::create<TDModelActionCallAction>();
  auto reference = TDModel::create<TDModelActionReference>();
  reference->viewModelPath = path;
  call->actionRefs = {reference};
  return call;
}

std::shared_ptr<TDModelAction> actionNamed(const std::string& name) {
  auto action = TDModel::create<TDModelAction>();
  action->name = name;
  return action;
}

std::vector<std::string> pathsOf(const TDModelAction& action) {
  std::vector<std::string> out;
  // An action without listeners adds no entries; a listener without a target adds an empty path.
  for (const auto& l : action.listeners.value_or(std::vector<std::shared_ptr<TDModelEventListener>>{}))
    out.push_back(l->target().value_or(""));
  if (auto* transition = dynamic_cast<const TDModelActionScriptAnimation*>(&action))
    for (const auto& t : transition->timelines) out.push_back(t->target());
  if (auto* call = dynamic_cast<const TDModelActionCallAction*>(&action))
    for (const auto& r : call->actionRefs) out.push_back(r->viewModelPath);
  return out;
}

TDModelViewPtr makeView(std::optional<std::string> variableID, std::vector<TDModelViewPtr> subviews) {
  auto view = TDModel::create<TDModelView>();
  view->variableID = std::move(variableID);
  view->subviews = std::move(subviews);
  return view;
}

}  // namespace zelto::test
