#include "tests/plugin/model/view_test_doubles.h"

namespace zelto::test {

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

ZELTO_DEFINE_MODEL(TestListener, TDModel, (ModelOptions{}), field("target", &TestListener::target))
ZELTO_DEFINE_MODEL(TestTimeline, TDModel, (ModelOptions{}), field("target", &TestTimeline::target))
ZELTO_DEFINE_MODEL(TestReference, TDModel, (ModelOptions{}), field("viewModelPath", &TestReference::viewModelPath))
ZELTO_DEFINE_MODEL(TestAction, TDModelAction, (ModelOptions{}), field("name", &TestAction::actionName),
                   field("listeners", &TestAction::actionListeners),
                   field("timelines", &TestAction::actionTimelines), field("actionRefs", &TestAction::actionRefs))
ZELTO_DEFINE_MODEL(TestState, TDModelViewState, (ModelOptions{}), field("overrides", &TestState::overrides))
ZELTO_DEFINE_MODEL(TestLabel, TDModelView, (ModelOptions{.prefix = "Label"}))

// Defined by hand: the runtime name differs from the C++ name.
RT_DEFINE_CLASS_NAMED(TestSubmitAction, "TDModelSubmitAction", TDModelAction)
const ModelClass& TestSubmitAction::modelClass() {
  static const ModelClass cls =
      ModelClass::define<TestSubmitAction>("TestSubmitAction", &TDModelAction::modelClass(), {}, {});
  return cls;
}

std::shared_ptr<TestAction> TestAction::named(const std::string& name) {
  auto action = create<TestAction>();
  action->actionName = name;
  return action;
}

std::shared_ptr<TestAction> TestAction::targeting(const std::string& path) {
  auto action = create<TestAction>();
  auto listener = create<TestListener>();
  listener->target = path;
  auto timeline = create<TestTimeline>();
  timeline->target = path;
  action->actionListeners = {listener};
  action->actionTimelines = {timeline};
  return action;
}

std::vector<std::string> TestAction::paths() const {
  std::vector<std::string> out;
  for (const auto& l : actionListeners) out.push_back(l->target.value_or(""));
  for (const auto& t : actionTimelines) out.push_back(t->target.value_or(""));
  for (const auto& r : actionRefs) out.push_back(r->viewModelPath);
  return out;
}

TDModelViewPtr makeView(std::optional<std::string> variableID, std::vector<TDModelViewPtr> subviews) {
  auto view = TDModel::create<TDModelView>();
  view->variableID = std::move(variableID);
  view->subviews = std::move(subviews);
  return view;
}

}  // namespace zelto::test
