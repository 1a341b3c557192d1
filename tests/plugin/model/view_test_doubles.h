#pragma once
// Stand-ins for the view model tests: a live element that backs a view
// model as the preview's views do, and small model classes that hold
// paths under the field names that actions, listeners, timelines, action
// references and states persist.
#include <memory>
#include <string>
#include <vector>

#include "plugin/model/view.h"

namespace zelto::test {

// Shows one model; owns the elements of its children, as a view owns its
// subviews, and knows its container weakly.
class TestLiveElement : public rt::Object, public TDModelViewRelatedUIElement {
 public:
  // An element tree showing `root` and every view below it.
  static std::shared_ptr<TestLiveElement> showTree(const TDModelViewPtr& root);

  // Shows `model` instead of the current one, keeping both models'
  // `relatedUIElement` and `allRelatedUIElements` up to date.
  void setRepresentedModel(const TDModelViewPtr& model);
  TDModelViewPtr representedModel() const { return model_; }
  const std::vector<std::shared_ptr<TestLiveElement>>& children() const { return children_; }

  TDModelViewPtr modelViewOfSuperView(const TDModelViewPtr& model) override;
  TDModelViewPtr modelViewOfRootView(const TDModelViewPtr& model) override;
  void modelViewUpdatedSubviewsOrder(const TDModelViewPtr& model) override { reordered.push_back(model); }

  std::vector<TDModelViewPtr> reordered;

 private:
  std::shared_ptr<TestLiveElement> self() { return std::static_pointer_cast<TestLiveElement>(shared_from_this()); }
  TDModelViewPtr model_;
  std::weak_ptr<TestLiveElement> container_;
  std::vector<std::shared_ptr<TestLiveElement>> children_;
};

class TestListener : public TDModel {
  ZELTO_MODEL(TestListener)
 public:
  std::optional<std::string> target;
};

class TestTimeline : public TDModel {
  ZELTO_MODEL(TestTimeline)
 public:
  std::optional<std::string> target;
};

class TestReference : public TDModel {
  ZELTO_MODEL(TestReference)
 public:
  std::string viewModelPath;
};

// Holds every kind of path an action may hold.
class TestAction : public TDModelAction {
  ZELTO_MODEL(TestAction)
 public:
  std::string actionName = "untitled";
  std::vector<std::shared_ptr<TestListener>> actionListeners;
  std::vector<std::shared_ptr<TestTimeline>> actionTimelines;
  std::vector<std::shared_ptr<TestReference>> actionRefs;

  static std::shared_ptr<TestAction> named(const std::string& name);
  // One listener and one timeline targeting `path`.
  static std::shared_ptr<TestAction> targeting(const std::string& path);
  // Every listener, timeline and reference path, in that order.
  std::vector<std::string> paths() const;
};

// A submit action, found under the submit action's runtime name.
class TestSubmitAction : public TDModelAction {
  ZELTO_MODEL(TestSubmitAction)
};

class TestState : public TDModelViewState {
  ZELTO_MODEL(TestState)
 public:
  rt::Value overrides;
};

// A view class with a fixed ID prefix of its own, as labels have.
class TestLabel : public TDModelView {
  ZELTO_MODEL(TestLabel)
};

// A view with the given ID and children.
TDModelViewPtr makeView(std::optional<std::string> variableID, std::vector<TDModelViewPtr> subviews = {});

}  // namespace zelto::test
