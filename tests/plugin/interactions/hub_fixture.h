#pragma once
// A component of three states (one, two, three; 200 × 100 with a button)
// shown side by side on a canvas in a key window, and an editing context
// in component mode pointing at it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/model/event_listener.h"
#include "plugin/preview/interactions_services.h"
#include "tests/plugin/preview/live_tree_fixture.h"

namespace zelto {

// The canvas's document view: the state views in a row.
class HubStatesContainer : public appkit::NSView, public TPStatesContainerProtocol {
 public:
  using NSView::NSView;
  std::vector<std::shared_ptr<TPStateView>> views;
  const std::vector<std::shared_ptr<TPStateView>>& stateViews() const override { return views; }
  std::shared_ptr<TPStateView> stateViewForStateWithName(const std::string& name) const override {
    for (const auto& view : views)
      if (view->state() && view->state()->name == name) return view;
    return nullptr;
  }
};

// Counts what the context tells.
class HubSubscriber : public TDWindowContextSubscriber {
 public:
  int dismissed = 0, activeAnimations = 0;
  void windowContextActionOverlayDismissed(TDWindowContext&) override { ++dismissed; }
  void windowContextActiveAnimationUpdated(TDWindowContext&) override { ++activeAnimations; }
};

// Gives `component` states of these names, shows them side by side in
// `states` (a new canvas controller, put in `canvas`, as their delegate)
// and answers a component-mode context pointing at them.
template <class States>
std::shared_ptr<TDWindowContext> showComponentStates(const TDModelViewPtr& component,
                                                     const std::vector<const char*>& names,
                                                     const std::shared_ptr<appkit::NSWindow>& window,
                                                     const std::shared_ptr<appkit::NSScrollView>& scroll,
                                                     const std::shared_ptr<States>& states,
                                                     std::shared_ptr<TPInteractionsCanvasController>& canvas) {
  component->states.emplace();
  for (const char* name : names) {
    auto state = TDModel::create<TDModelViewState>();
    state->name = name;
    component->states->push_back(state);
  }
  auto context = TDWindowContext::make();
  canvas = std::make_shared<TPInteractionsCanvasController>(context);
  double x = 50;
  for (const auto& state : *component->states) {
    auto view = TPStateView::stateViewForModel(component, state, canvas);
    view->setFrameOrigin({x, 50});
    states->addSubview(view);
    states->views.push_back(view);
    x += 250;
  }
  context->mode = TDWindowContext::kComponentMode;
  context->setModel(component);
  context->canvasScrollView = scroll;
  context->statesContainer = states;
  context->relatedWindow = window;
  return context;
}

// A key window of 1200 × 800 whose content holds a canvas: a scroll view
// `scrollWidth` wide, its document view an empty states container
// `statesWidth` × 200.
struct HubCanvasWindow {
  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSScrollView> scroll;
  std::shared_ptr<HubStatesContainer> states;
};

// Starts from a fresh plug-in with the model decoder mapped, then opens the
// canvas window.
inline HubCanvasWindow openHubCanvasWindow(double scrollWidth, double statesWidth) {
  resetPluginStateForTesting();
  TDModel::setMapping(TDModelDecoder::sharedInstance());
  HubCanvasWindow opened;
  opened.window = appkit::NSWindow::make({0, 0, 1200, 800});
  auto content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 1200, 800});
  opened.window->setContentView(content);
  opened.window->makeKeyAndOrderFront();
  opened.scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{0, 0, scrollWidth, 800});
  content->addSubview(opened.scroll);
  opened.states = std::make_shared<HubStatesContainer>(gfx::Rect{0, 0, statesWidth, 200});
  opened.scroll->setDocumentView(opened.states);
  return opened;
}

class HubFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HubCanvasWindow opened = openHubCanvasWindow(1200, 1050);
    window = opened.window;
    scroll = opened.scroll;
    states = opened.states;

    button = modelAt("button", {10, 10, 50, 30});
    component = modelAt("component", {0, 0, 200, 100});
    component->subviews = {button};
    component->timelineType = "component";
    context = showComponentStates(component, {"one", "two", "three"}, window, scroll, states, canvas);
    subscriber = std::make_shared<HubSubscriber>();
    context->addSubscriber(subscriber);
  }
  void TearDown() override {
    appkit::closeMenuUp();
    ns::RunLoop::main().reset();
  }

  const std::shared_ptr<TPStateView>& stateView(int index) const { return states->views.at(index); }
  // The live button shown in a state.
  TDUIViewPtr buttonIn(int index) const {
    return std::dynamic_pointer_cast<TDUIView>(stateView(index)->rootView()->subviews().at(0));
  }
  void selectButtonIn(int index) { context->setSelectedViews({buttonIn(index)}); }
  void selectState(int index) {
    context->setSelectedViews({});
    context->setSelectedStateViews({stateView(index)});
  }
  // "event" on "target" of each listener of the transition.
  static std::vector<std::string> listenersOf(const TDModelActionScriptAnimationPtr& transition) {
    std::vector<std::string> out;
    for (const auto& l : transition->listeners.value_or(std::vector<std::shared_ptr<TDModelEventListener>>{}))
      out.push_back(l->event.value_or("") + " on " + l->target().value_or("") + " " +
                    std::to_string(static_cast<int>(l->timerMS)));
    return out;
  }
  TDModelActionScriptAnimationPtr transition(const std::string& from, const std::string& to) const {
    auto list = component->animationsFromState(component->stateNamed(from), component->stateNamed(to));
    return list.empty() ? nullptr : list.front();
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSScrollView> scroll;
  std::shared_ptr<HubStatesContainer> states;
  TDModelViewPtr component, button;
  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPInteractionsCanvasController> canvas;
  std::shared_ptr<HubSubscriber> subscriber;
};

}  // namespace zelto
