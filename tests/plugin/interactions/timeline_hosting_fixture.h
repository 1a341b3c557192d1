#pragma once
// An editor open in component mode over a card with a button, whose model
// holds two transitions between its two states; the button has a timeline
// of two keyframes in the first transition.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/model/timeline.h"
#include "plugin/model/view_state.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto {
namespace {

class TimelineHostingFixture : public test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    auto board = artboard("A");
    auto card = add<sketch::MSLayerGroup>(board, "Card", {10, 10, 100, 50});
    add<sketch::MSRectangleShape>(card, "Button", {0, 0, 40, 20});
    openInteractionsEditor(card, 1);
    editor = TPInteractionsController::controllerOfWindow(document->window());
    ns::RunLoop::main().advance(1);
    ASSERT_TRUE(editor && editor->context);
    auto model = editor->context->model();
    ASSERT_TRUE(model && model->states && model->states->size() >= 2);
    auto first = model->states->at(0), second = model->states->at(1);
    forward = TDModelActionScriptAnimation::newScriptAnimationFromState(first, second, model);
    backward = TDModelActionScriptAnimation::newScriptAnimationFromState(second, first, model);
    model->actions.push_back(forward);
    model->actions.push_back(backward);
    // Named by the button's variable ID, so the timeline editor keeps it.
    ASSERT_FALSE(model->subviews.empty());
    std::optional<std::string> button = model->subviews.front()->variableID;
    ASSERT_TRUE(button);
    auto timeline = forward->timeLineForModelWithRelativePath("this;" + *button);
    for (float delay : {0.0f, 0.5f}) {
      auto keyframe = TDModel::create<TDModelAnimation>();
      keyframe->delay = delay;
      timeline->animations.push_back(keyframe);
    }
  }
  void TearDown() override {
    if (editor) editor->close();
    editor = nullptr;
    ExportTest::TearDown();
  }

  TDWindowContext& context() { return *editor->context; }
  void activate(const TDModelActionScriptAnimationPtr& transition) {
    context().setActiveAnimation(transition, transition ? context().model() : nullptr);
  }
  std::shared_ptr<TDModelAnimation> keyframe(int index) { return forward->timelines.front()->animations.at(index); }
  // The panel as the editor shows it: in the timeline area.
  bool panelShown() {
    auto panel = editor->animationVC;
    return panel && panel->isViewLoaded() && panel->view()->superview() == editor->timelineContainer.lock();
  }

  std::shared_ptr<TPInteractionsController> editor;
  TDModelActionScriptAnimationPtr forward, backward;
};

}  // namespace
}  // namespace zelto
