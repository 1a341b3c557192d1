/*
 * Tests the live component runtime. A view model is made a component with named states, and its
 * transitions fire on click, hover, animationend or timer listeners and may carry keyframe
 * timelines. The fixture resets plugin state and installs the decoder mapping. It builds a window
 * context set to run a component and play animations, plus a canvas controller and a window; run
 * then builds the live tree, updates it from the model and starts the component. Taps go through
 * each view's interactions delegate, hover goes through viewDidReceiveEventForInteraction or real
 * mouse events, and time moves on the main run loop's clock measured from start.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/animation.h"
#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/model/timeline.h"
#include "plugin/preview/heat_map.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/ui_view.h"
#include "tests/plugin/preview/live_tree_fixture.h"
#include "tests/support/component_models.h"

namespace zelto {

namespace {

std::shared_ptr<TDModelEventListener> listenerOf(const std::string& event, std::optional<std::string> target,
                                                 double timerMS = 0) {
  // A listener with no target is kept as nullopt. timerMS is used only by timer listeners.
  auto l = TDModel::create<TDModelEventListener>();
  l->event = event;
  l->setTarget(std::move(target));
  l->timerMS = timerMS;
  return l;
}

// A transition from `origin` to `target` on the listeners; with a keyframe
// of `seconds` moving `animated` to x = `x` when `seconds` is above 0.
TDModelActionScriptAnimationPtr addTransition(const TDModelViewPtr& component, const std::string& origin,
                                              const std::string& target,
                                              std::vector<std::shared_ptr<TDModelEventListener>> listeners,
                                              float seconds = 0, const std::string& animated = "this", double x = 0) {
  auto t = TDModel::create<TDModelActionScriptAnimation>();
  t->originStateName = origin;
  t->targetStateName = target;
  t->listeners = std::move(listeners);
  // With seconds at 0 the transition carries no timelines and only changes state. Otherwise one
  // timeline targets the animated path with a single keyframe whose state is {"x": x}.
  if (seconds > 0) {
    auto keyframe = TDModel::create<TDModelAnimation>();
    keyframe->duration = seconds;
    keyframe->state = rt::Value::Dictionary{{"x", x}};
    auto timeline = TDModel::create<TDModelAnimationTimeline>();
    timeline->setTarget(animated);
    timeline->animations = {keyframe};
    t->timelines = {timeline};
  }
  // Transitions are appended, so the order they are added is the order the component holds them
  // in.
  component->actions.push_back(t);
  return t;
}

}  // namespace

class ComponentRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    context = TDWindowContext::make();
    context->isRunningComponent = true;
    context->setIsPlayingAnimation(true);
    canvas = std::make_shared<TPInteractionsCanvasController>(context);
    window = appkit::NSWindow::make({0, 0, 400, 300});
  }
  void TearDown() override {
    // The component is stopped before the run loop is reset, so none of its timers stays
    // scheduled.
    if (root) root->stopComponent();
    appkit::NSAnimationContext::reset();
    ns::RunLoop::main().reset();
  }

  // Builds the tree of `model` in the window and runs it.
  void run(const TDModelViewPtr& model) {
    root = TDUIBuilder::viewForModel(model, canvas);
    window->contentView()->addSubview(root);
    root->updateFromModelRecursive();
    root->runAsComponent();
  }
  TDUIViewPtr live(const std::string& path) {
    // Resolves a relative path such as "this;s" through the model, then through its weak link to
    // the live element. The result is null when the model is missing or its view is gone.
    auto model = root->representedModel()->modelWithRelativePath(path);
    return model ? std::dynamic_pointer_cast<TDUIView>(model->relatedUIElement.lock()) : nullptr;
  }
  std::optional<std::string> state(const TDUIViewPtr& component) {
    return component->componentState ? component->componentState->name : std::nullopt;
  }
  void tap(const std::string& path) {
    auto view = live(path);
    auto delegate = view->interactionsDelegate.lock();
    ASSERT_TRUE(delegate) << path;
    // Calls the delegate directly, as the runtime does on a real tap; the assertion names the path
    // when no delegate is set.
    delegate->viewDidReceiveEventForInteraction(view, kTDInteractionTap);
  }
  // Turns a time measured from start into a step for the clock. With 1.0 s already elapsed,
  // advanceTo(1.45) advances 0.45 s.
  void advanceTo(double seconds) { ns::RunLoop::main().advance(seconds - (ns::Clock::now() - start)); }

  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPInteractionsCanvasController> canvas;
  std::shared_ptr<appkit::NSWindow> window;
  TDUIViewPtr root;
  double start = ns::Clock::now();
};

// T1 goes A → B on a click on S, one keyframe of 0.5 s; T2 goes B → A on
// a 2000 ms timer on the component itself.
TEST_F(ComponentRuntimeTest, ATapChangesStateAtOnceAndTheNextTimerWaitsForTheTransition) {
  auto model = modelAt("k", {0, 0, 400, 300}, {modelAt("s", {10, 10, 50, 50})});
  makeComponent(model, {"A", "B"});
  addTransition(model, "A", "B", {listenerOf("click", "this;s")}, 0.5f, "this;s", 200);
  addTransition(model, "B", "A", {listenerOf("timer", "this", 2000)}, 0.5f, "this;s", 10);
  start = ns::Clock::now();
  run(model);
  auto s = live("this;s");
  // A view answering taps shows the pointing hand over its bounds, and only then.
  auto pointingHand = [&s] {
    const auto& rects = s->cursorRects();
    return rects.size() == 1 && rects[0].rect == s->bounds() &&
           rects[0].cursor == appkit::NSCursor::pointingHandCursor();
  };
  // In state A, S listens for a click, so it carries the tap bit and reports to the component.
  EXPECT_EQ(s->interactionsMask, kTDInteractionTap);
  EXPECT_TRUE(pointingHand());
  EXPECT_EQ(s->interactionsDelegate.lock().get(), root.get());
  EXPECT_FALSE(root->componentHasActiveTimer());

  advanceTo(1.0);
  tap("this;s");
  // The state changes to B at the moment of the tap, and S loses its listener, its bit and its
  // cursor rect.
  EXPECT_EQ(s->interactionsMask, 0u);
  EXPECT_TRUE(s->cursorRects().empty());
  EXPECT_EQ(state(root), "B");
  EXPECT_FALSE(root->componentHasActiveTimer());
  // B's timer starts only after the 0.5 s keyframe ends at about 1.5 s, so it is absent at 1.45
  // and present at 1.6, with S already at x = 200.
  advanceTo(1.45);
  EXPECT_FALSE(root->componentHasActiveTimer());
  advanceTo(1.6);
  EXPECT_TRUE(root->componentHasActiveTimer());
  EXPECT_EQ(s->frame().x, 200);
  // A 2000 ms timer started at about 1.5 fires near 3.5, so the state is still B at 3.45 and back
  // to A at 3.7.
  advanceTo(3.45);
  EXPECT_EQ(state(root), "B");
  advanceTo(3.7);
  EXPECT_EQ(state(root), "A");
  EXPECT_EQ(s->interactionsMask, kTDInteractionTap);
  EXPECT_TRUE(pointingHand());
}

TEST_F(ComponentRuntimeTest, TimersKeepRealTimeAndOnlyTheLastOfAStateRuns) {
  struct Case {
    const char* name;
    std::vector<double> timers;  // ms, one transition each, to states T0, T1 …
    float playFactor;
    double quietUntil;
    double firedBy;
    std::string firedState;
  };
  // Both timers sit on state A, and only the 3000 ms one runs, so A holds at 2.9 even though 500
  // ms has long passed. A play factor of 5 leaves a 1000 ms timer firing right at 1 s.
  for (const auto& c : std::vector<Case>{{"500 then 3000", {500, 3000}, 1, 2.9, 3.1, "T1"},
                                         {"play factor 5", {1000}, 5, 0.99, 1.01, "T0"}}) {
    SCOPED_TRACE(c.name);
    // The fixture is rebuilt for each case and torn down at the end of the loop body.
    SetUp();
    auto model = modelAt("k", {0, 0, 400, 300});
    std::vector<std::string> states{"A"};
    for (std::size_t i = 0; i < c.timers.size(); ++i) states.push_back("T" + std::to_string(i));
    makeComponent(model, states);
    for (std::size_t i = 0; i < c.timers.size(); ++i)
      addTransition(model, "A", states[i + 1], {listenerOf("timer", "this", c.timers[i])});
    start = ns::Clock::now();
    root = TDUIBuilder::viewForModel(model, canvas);
    window->contentView()->addSubview(root);
    // Set before the component starts, so its timers already see the factor.
    root->playFactor = c.playFactor;
    root->runAsComponent();
    advanceTo(c.quietUntil);
    EXPECT_EQ(state(root), "A");
    advanceTo(c.firedBy);
    EXPECT_EQ(state(root), c.firedState);
    TearDown();
  }
}

TEST_F(ComponentRuntimeTest, AStopOrRestartDuringATransitionBringsNoListenerBack) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restart" : "stop");
    SetUp();
    auto model = modelAt("k", {0, 0, 400, 300}, {modelAt("s", {10, 10, 50, 50})});
    makeComponent(model, {"A", "B"});
    addTransition(model, "A", "B", {listenerOf("click", "this;s")}, 0.5f, "this;s", 200);
    addTransition(model, "B", "A", {listenerOf("timer", "this", 100)});
    start = ns::Clock::now();
    run(model);
    tap("this;s");
    // At 0.2 s the 0.5 s keyframe is still running when the component is stopped or restarted.
    advanceTo(0.2);
    if (restart) {
      root->resetComponentState();
      root->runAsComponent();
    } else {
      root->stopComponent();
    }
    advanceTo(2);
    // In both cases no timer is left and the state is A; only a restart puts S's tap listener
    // back.
    EXPECT_FALSE(root->componentHasActiveTimer());
    EXPECT_EQ(state(root), "A");
    EXPECT_EQ(live("this;s")->interactionsMask, restart ? kTDInteractionTap : 0u);
    // A restart drops the old playback's keyframes: S stays where A has it.
    if (restart) EXPECT_EQ(live("this;s")->frame().x, 10);
    TearDown();
  }
}

TEST_F(ComponentRuntimeTest, ListenersFindTheirViewsAndTheLaterOfTwoOnOneViewWins) {
  auto model = modelAt("k", {0, 0, 400, 300}, {modelAt("s", {10, 10, 50, 50}), modelAt("e", {100, 10, 50, 50})});
  makeComponent(model, {"A", "B", "C", "D"});
  addTransition(model, "A", "B", {listenerOf("click", "this;s")});
  addTransition(model, "A", "C", {listenerOf("click", "this;s"), listenerOf("animationend", "this;e"),
                                  listenerOf("click", "this;nowhere"), listenerOf("timer", std::nullopt, 10)});
  run(model);
  auto e = live("this;e");
  EXPECT_EQ(e->interactionsDelegate.lock().get(), root.get());
  // E gets the component as its delegate but no interaction bit from its animationend listener.
  EXPECT_EQ(e->interactionsMask, 0u);
  EXPECT_EQ(root->componentInteractiveViews.size(), 3u);  // s twice, e once
  EXPECT_FALSE(root->componentHasActiveTimer());
  tap("this;s");
  EXPECT_EQ(state(root), "C");
  // Keys name views by an identity of their own.
  EXPECT_NE(TDUIView::actionMapKeyForView(e.get(), 1), TDUIView::actionMapKeyForView(live("this;s").get(), 1));
  EXPECT_EQ(TDUIView::actionMapKeyForView(e.get(), 1), TDUIView::actionMapKeyForView(e.get(), 1));
}

TEST_F(ComponentRuntimeTest, NestedComponentsHandleTapsOnTheirOwnViewWithTheirContainer) {
  auto nested = modelAt("n", {100, 100, 100, 100}, {modelAt("inner", {0, 0, 10, 10})});
  makeComponent(nested, {"X", "Y"});
  addTransition(nested, "X", "Y", {listenerOf("click", "this")});
  auto model = modelAt("k", {0, 0, 400, 300}, {modelAt("g", {0, 0, 300, 300}, {nested})});
  makeComponent(model, {"A", "B"});
  addTransition(model, "A", "B", {listenerOf("click", "this;g;n")});
  run(model);
  auto n = live("this;g;n");
  // A nested component belongs to its outer container, its own children belong to it, and the
  // outermost component is its own container.
  EXPECT_EQ(n->containingComponent(), root);
  EXPECT_EQ(live("this;g;n;inner")->containingComponent(), n);
  EXPECT_EQ(root->containingComponent(), root);
  EXPECT_EQ(n->interactionsMask, kTDInteractionTap);

  // One tap on N fires both the outer transition A → B and N's own transition X → Y, and shows no
  // heat map.
  tap("this;g;n");
  EXPECT_EQ(state(root), "B");
  EXPECT_EQ(state(n), "Y");
  EXPECT_EQ(TDComponentHeatMap::activeHeatMap(), nullptr);
  // Y listens on nothing, and B keeps no listener on N either.
  EXPECT_EQ(n->interactionsMask, 0u);
}

TEST_F(ComponentRuntimeTest, ANestedComponentLeavingItsListenerKeepsTheOuterOnesBits) {
  auto nested = modelAt("n", {100, 100, 100, 100});
  makeComponent(nested, {"X", "Y"});
  addTransition(nested, "X", "Y", {listenerOf("click", "this")});
  auto model = modelAt("k", {0, 0, 400, 300}, {nested});
  makeComponent(model, {"A", "B"});
  addTransition(model, "A", "B", {listenerOf("mouseenter", "this;n")});
  run(model);
  auto n = live("this;n");
  // N's own click listener and the outer mouse-enter listener each put their bit on N.
  EXPECT_EQ(n->interactionsMask, kTDInteractionTap | kTDInteractionMouseEnter);
  n->viewDidReceiveEventForInteraction(n, kTDInteractionTap);
  EXPECT_EQ(state(n), "Y");
  // Moving N to Y clears only the bit that N itself set, so the outer component's mouse-enter bit
  // stays.
  EXPECT_EQ(n->interactionsMask, kTDInteractionMouseEnter);
}

TEST_F(ComponentRuntimeTest, HoverBecomesALeaveThenAnEnterForEveryComponent) {
  auto model = modelAt("k", {0, 0, 400, 300}, {modelAt("a", {0, 0, 50, 50}), modelAt("b", {100, 0, 50, 50})});
  makeComponent(model, {"A", "B", "C"});
  addTransition(model, "A", "B", {listenerOf("mouseleave", "this;a")});
  addTransition(model, "B", "C", {listenerOf("mouseenter", "this;b")});
  run(model);
  // A is entered but nothing listens for entering it, so the state stays at A.
  root->viewDidReceiveEventForInteraction(live("this;a"), kTDInteractionPointerMoved);
  EXPECT_EQ(state(root), "A");
  root->viewDidReceiveEventForInteraction(live("this;b"), kTDInteractionPointerMoved);
  // Moving from a to b is handled as a leave of a (A → B) followed by an enter of b (B → C).
  EXPECT_EQ(state(root), "C");  // the leave of a came first
  EXPECT_EQ(root->componentHoveredView, live("this;b"));
  // A pointer move over no view clears the hovered view.
  root->viewDidReceiveEventForInteraction(nullptr, kTDInteractionPointerMoved);
  EXPECT_EQ(root->componentHoveredView, nullptr);
}

TEST_F(ComponentRuntimeTest, TheLeaveOfAComponentStillFiresAfterItsStateChangedUnderThePointer) {
  auto model = modelAt("k", {0, 0, 200, 150});
  makeComponent(model, {"A", "B"});
  addTransition(model, "A", "B", {listenerOf("mouseenter", "this")});
  addTransition(model, "B", "A", {listenerOf("mouseleave", "this")});
  run(model);
  root->setShouldTrackMouse(true);  // as the state view that shows a run has it
  window->makeKeyAndOrderFront();
  // Each move also advances the clock by 0.1 s, so tracking and state updates settle before the
  // next check.
  auto move = [&](gfx::Point p) {
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, p, 0, 0, window));
    ns::RunLoop::main().advance(0.1);
  };
  // The pointer starts outside the 200 by 150 component.
  move({300, 250});
  EXPECT_EQ(state(root), "A");
  // The enter changes the state, and the new state's listeners set up the
  // component's tracking again while the pointer is over it.
  move({50, 50});
  EXPECT_EQ(state(root), "B");
  move({60, 60});
  EXPECT_EQ(state(root), "B");
  // Leaving still fires from B, showing that tracking was set up again after the enter changed the
  // state.
  move({300, 250});
  EXPECT_EQ(state(root), "A");
  move({50, 50});
  EXPECT_EQ(state(root), "B");
}

// ---- heat map ----

TEST_F(ComponentRuntimeTest, ATapThatTriggersNothingShowsOneHeatMapFor1point3Seconds) {
  auto model = modelAt("k", {0, 0, 400, 300}, {modelAt("s", {10, 10, 50, 50})});
  makeComponent(model, {"A", "B"});
  addTransition(model, "A", "B", {listenerOf("click", "this")});
  addTransition(model, "B", "A", {listenerOf("click", "this;s")});
  start = ns::Clock::now();
  run(model);
  EXPECT_EQ(root->interactionsMask, kTDInteractionTap);
  tap("this");  // → B, where only S listens; the component keeps its bit
  EXPECT_EQ(state(root), "B");
  EXPECT_EQ(root->interactionsMask, kTDInteractionTap);
  EXPECT_EQ(TDComponentHeatMap::activeHeatMap(), nullptr);

  auto heatMaps = [&] {
    std::size_t n = 0;
    for (const auto& v : root->subviews()) n += dynamic_cast<TDComponentHeatMap*>(v.get()) != nullptr;
    return n;
  };
  // This tap triggers nothing in B, so the component shows a heat map as its topmost subview.
  tap("this");  // nothing in B: the heat map
  auto shown = TDComponentHeatMap::activeHeatMap();
  ASSERT_TRUE(shown);
  EXPECT_EQ(root->subviews().back(), shown);
  // The heat map returns no hit, so clicks pass through it.
  EXPECT_EQ(shown->hitTest({20, 20}), nullptr);
  advanceTo(0.25);
  // A quarter second after the tap, the heat map's alpha is near 0.5.
  EXPECT_NEAR(shown->alphaValue(), 0.5, 0.05);
  advanceTo(1.0);
  tap("this");
  EXPECT_EQ(heatMaps(), 1u);  // the later tap neither adds one nor extends it
  advanceTo(1.31);
  // The heat map is gone 1.31 s after the tap that showed it, both as the active map and as a
  // subview.
  EXPECT_EQ(TDComponentHeatMap::activeHeatMap(), nullptr);
  EXPECT_EQ(heatMaps(), 0u);

  // With heat maps disabled, a tap that triggers nothing shows none.
  root->componentHeatMapDisabled = true;
  tap("this");
  EXPECT_EQ(TDComponentHeatMap::activeHeatMap(), nullptr);
}

TEST_F(ComponentRuntimeTest, HeatZonesCoverVisibleInteractiveViewsInTheComponentsSpace) {
  auto model = modelAt(
      "k", {0, 0, 400, 300},
      {modelAt("g", {100, 50, 200, 200}, {modelAt("s", {10, 20, 30, 40})}), modelAt("hidden", {0, 0, 20, 20}),
       modelAt("faded", {300, 0, 100, 100}, {modelAt("inside", {0, 0, 10, 10})})});
  // Turning playback off applies frames at once; the component is never run, and masks are set by
  // hand below.
  context->setIsPlayingAnimation(false);  // frames set at once
  root = TDUIBuilder::viewForModel(model, canvas);
  window->contentView()->addSubview(root);
  root->interactionsMask = kTDInteractionTap;
  live("this;g;s")->interactionsMask = kTDInteractionMouseEnter;
  live("this;hidden")->interactionsMask = kTDInteractionTap;
  live("this;hidden")->setAlphaValue(0);
  live("this;faded;inside")->interactionsMask = kTDInteractionTap;
  live("this;faded")->setAlphaValue(0);
  auto heatMap = TDComponentHeatMap::heatMapForComponent(root);
  // The overlay covers the component's bounds. The root's own tap bit gives a zone over its full
  // bounds.
  EXPECT_EQ(heatMap->frame(), root->bounds());
  std::vector<gfx::Rect> zones;
  for (const auto& zone : heatMap->subviews()) zones.push_back(zone->frame());
  // S sits 20 below G's top: y = 300 − 50 − 200 + (200 − 20 − 40).
  EXPECT_EQ(zones, (std::vector<gfx::Rect>{{0, 0, 400, 300}, {110, 190, 30, 40}}));
  // The second zone's layer carries the zone style: a 2-point border, a 2-point corner radius and
  // a green fill at 0.2 alpha.
  const auto& layer = *heatMap->subviews().at(1)->layer();
  EXPECT_EQ(layer.borderWidth, 2);
  EXPECT_EQ(layer.cornerRadius, 2);
  ASSERT_TRUE(layer.backgroundColor);
  EXPECT_NEAR(layer.backgroundColor->alpha, 0.2, 1e-9);
  EXPECT_NEAR(layer.backgroundColor->green, 150 / 255.0, 1e-9);
}

}  // namespace zelto
