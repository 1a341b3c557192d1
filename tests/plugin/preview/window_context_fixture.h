#pragma once
// An editing context over a component "comp" (layers "card" and "title")
// with the states state1 and state2, each shown by a state view in a
// minimal states container that rebuilds them after an undo; the
// context's window is key.
#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/scroll_view.h"
#include "plugin/model/timeline.h"
#include "tests/plugin/preview/live_tree_fixture.h"

namespace zelto {

// Every view rebuilt on an undo, as the canvas's container does.
class WindowContextTestContainer : public TPStatesContainerProtocol, public TDWindowContextSubscriber {
 public:
  WindowContextTestContainer(TDModelViewPtr model, std::shared_ptr<TDUIViewDelegate> canvas)
      : model_(std::move(model)), canvas_(std::move(canvas)) {
    rebuild();
  }
  void rebuild() {
    views_.clear();
    for (const auto& state : model_->states.value_or(std::vector<TDModelViewStatePtr>{}))
      views_.push_back(TPStateView::stateViewForModel(model_, state, canvas_));
  }
  const std::vector<std::shared_ptr<TPStateView>>& stateViews() const override { return views_; }
  std::shared_ptr<TPStateView> stateViewForStateWithName(const std::string& name) const override {
    for (const auto& view : views_)
      if (view->state() && view->state()->name == name) return view;
    return nullptr;
  }
  void windowContextDidUndo(TDWindowContext&) override { rebuild(); }
  // The live view of the layer `id` ("" for the root) in the state view `index`.
  TDUIViewPtr live(std::size_t index, const std::string& id = "") const {
    auto root = views_.at(index)->rootView();
    if (id.empty()) return root;
    auto model = root->representedModel()->modelWithRelativePath(id);
    return std::dynamic_pointer_cast<TDUIView>(model->relatedUIElement.lock());
  }

 private:
  TDModelViewPtr model_;
  std::shared_ptr<TDUIViewDelegate> canvas_;
  std::vector<std::shared_ptr<TPStateView>> views_;
};

class WindowContextTest : public PreviewContextTest {
 protected:
  void SetUp() override {
    PreviewContextTest::SetUp();
    window = appkit::NSWindow::make({0, 0, 800, 600});
    window->makeKeyAndOrderFront();
    context->relatedWindow = window;
    model = modelAt("comp", {0, 0, 200, 100}, {modelAt("card", {10, 10, 50, 20}), modelAt("title", {10, 40, 50, 20})});
    model->timelineType = "component";
    model->states = std::vector<TDModelViewStatePtr>{};
    for (const char* name : {"state1", "state2"}) {
      auto state = TDModel::create<TDModelViewState>();
      state->name = name;
      model->states->push_back(state);
    }
    model->defaultStateName = "state1";
    container = std::make_shared<WindowContextTestContainer>(model, canvas);
    context->statesContainer = container;
    context->addSubscriber(container);
    context->mode = TDWindowContext::kComponentMode;
    context->setModel(model);
  }
  void TearDown() override {
    ns::RunLoop::main().reset();
    appkit::NSApplication::shared().reset();
  }
  TDModelViewStatePtr state(std::size_t index) const { return model->states->at(index); }

  std::shared_ptr<appkit::NSWindow> window;
  TDModelViewPtr model;
  std::shared_ptr<WindowContextTestContainer> container;
};

}  // namespace zelto
