#pragma once
// Stand-ins and builders for the view model tests: a live element that
// backs a view model as the preview's views do, actions holding paths, and
// a state holding overrides under the field name states persist.
#include <memory>
#include <string>
#include <vector>

#include "plugin/model/timeline.h"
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

// A transition with a "click" listener and a timeline, both on `path`.
std::shared_ptr<TDModelActionScriptAnimation> transitionTargeting(const std::string& path);
// A call action with one reference to `path`.
std::shared_ptr<TDModelActionCallAction> callingAt(const std::string& path);
std::shared_ptr<TDModelAction> actionNamed(const std::string& name);
// Every listener target, timeline target and reference path, in that order.
std::vector<std::string> pathsOf(const TDModelAction& action);

// A view class with a fixed ID prefix of its own, as labels have.
class TestLabel : public TDModelView {
  ZELTO_MODEL(TestLabel)
};

// A view with the given ID and children.
TDModelViewPtr makeView(std::optional<std::string> variableID, std::vector<TDModelViewPtr> subviews = {});

}  // namespace zelto::test
