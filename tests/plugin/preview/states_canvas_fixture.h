#pragma once
// A component of 200 × 100 with a button, in a context of its own, shown by
// a states container that the canvas controller owns, in a window.
#include <string>
#include <vector>

#include "platform/appkit/scroll_view.h"
#include "platform/foundation/bundle.h"
#include "plugin/foundation/logging.h"
#include "plugin/preview/states_container.h"
#include "tests/plugin/preview/live_tree_fixture.h"

namespace zelto {

class StatesCanvasTest : public LiveTreeTest {
 protected:
  void SetUp() override {
    LiveTreeTest::SetUp();
    // The arrows and the add-state image come from the plug-in's bundle.
    previousBundlePath = ns::Bundle::pluginBundle().bundlePath();
    ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
    button = modelAt("button", {20, 20, 60, 30});
    button->viewName = "Button";
    model = modelAt("card", {0, 0, 200, 100}, {button});
    model->timelineType = "component";
    model->states.emplace();
    context->mode = 1;
    context->setModel(model);
    scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{0, 0, 1000, 1000});
    scroll->minMagnification = 0.05;
    scroll->maxMagnification = 8;
    content->addSubview(scroll);
    context->canvasScrollView = scroll;
    context->relatedWindow = window;
    controller = std::make_shared<TPInteractionsCanvasController>();
    controller->setCanvasScrollView(scroll);
  }
  void TearDown() override {
    controller.reset();
    LiveTreeTest::TearDown();
    ns::Bundle::setPluginBundlePath(previousBundlePath);
  }

  // Appends states named `names`, without posting.
  void addStates(std::vector<std::string> names) {
    for (auto& name : names) {
      auto state = TDModel::create<TDModelViewState>();
      state->name = name;
      model->states->push_back(state);
    }
  }
  TDModelViewStatePtr state(std::size_t i) const { return (*model->states)[i]; }
  // A transition started by a click on the button.
  TDModelActionScriptAnimationPtr clickFrom(std::size_t from, std::size_t to) {
    auto transition = TDModelActionScriptAnimation::newScriptAnimationFromState(state(from), state(to), model);
    transition->addListenerWithTarget("this;button", "click");
    model->actions.push_back(transition);
    return transition;
  }
  // Attaches the canvas: builds the container and puts it in the scroll view.
  const std::shared_ptr<TPStatesContainer>& attach() {
    controller->setContext(context);
    return controller->statesContainer();
  }
  std::shared_ptr<TPStatesContainer> container() const { return controller->statesContainer(); }

  std::string previousBundlePath;
  TDModelViewPtr button, model;
  std::shared_ptr<appkit::NSScrollView> scroll;
  std::shared_ptr<TPInteractionsCanvasController> controller;
};

}  // namespace zelto
