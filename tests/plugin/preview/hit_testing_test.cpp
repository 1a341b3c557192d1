/*
 * Tests which live TDUIView a window point picks in a tree built from TDModelView models, both
 * while editing and while running. It also covers how quick second presses and Command reach
 * nested views, which view a running tap or hover is reported for, and when a drag writes back to
 * the model or moves the model to another container. InteractionRecorder is attached to every live
 * view in the tree, so a report from any of them is captured as "id,code".
 */
#include <gtest/gtest.h>

#include "live_tree_fixture.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

namespace {

// Records interaction reports as "<view id>,<code>" ("-" for no view).
class InteractionRecorder : public TDUIViewInteractionsDelegate {
 public:
  std::vector<std::string> events;
  void viewDidReceiveEventForInteraction(const TDUIViewPtr& view, std::uint64_t code) override {
    // A report without a view records "-". A model with no variable ID records an empty id before
    // the comma.
    events.push_back((view ? view->representedModel()->variableID.value_or("") : "-") + "," + std::to_string(code));
  }
};

// Sets the recorder on this view and on every TDUIView below it. Subviews of other types are
// skipped, and so is everything they hold.
void listenEverywhere(const TDUIViewPtr& view, const std::shared_ptr<InteractionRecorder>& recorder) {
  view->interactionsDelegate = recorder;
  for (const auto& sub : view->subviews())
    if (auto live = std::dynamic_pointer_cast<TDUIView>(sub)) listenEverywhere(live, recorder);
}

}  // namespace

class HitTestingTest : public LiveTreeTest {
 protected:
  // R holds G holds H holds V; V's window rectangle is (30, 270, 100, 100).
  void SetUp() override {
    LiveTreeTest::SetUp();
    v = modelAt("v", {10, 10, 100, 100});
    h = modelAt("h", {10, 10, 200, 200}, {v});
    g = modelAt("g", {10, 10, 300, 300}, {h});
    r = modelAt("r", {0, 0, 400, 400}, {g});
  }
  // Returns "-" when the hit test finds nothing or a view that isn't a TDUIView.
  std::string pickAt(gfx::Point p) {
    auto hit = std::dynamic_pointer_cast<TDUIView>(content->hitTest(p));
    return hit ? hit->representedModel()->variableID.value_or("") : "-";
  }
  // Marks the context as running, then refreshes the whole live tree from its models.
  void run() {
    context->isRunningComponent = true;
    root->updateFromModelRecursive();
  }
  TDModelViewPtr v, h, g, r;
};

TEST_F(HitTestingTest, QuickSecondPressesGoOneLevelDeeperAndCommandPicksTheDeepest) {
  host(r);
  const gfx::Point onV{50, 300};
  std::vector<std::string> picks;
  TDUIViewPtr selected;
  // Each pass picks, presses and selects. The next pass, 0.1 s later, picks one level deeper: g,
  // then h, then v.
  for (int i = 0; i < 3; ++i) {
    auto hit = std::dynamic_pointer_cast<TDUIView>(content->hitTest(onV));
    ASSERT_TRUE(hit);
    picks.push_back(hit->representedModel()->variableID.value_or(""));
    press(onV);
    // The editor selects what the press picked.
    hit->setSelected(true);
    if (selected && selected != hit) selected->setSelected(false);
    selected = hit;
    ns::RunLoop::main().advance(0.1);
  }
  EXPECT_EQ(picks, (std::vector<std::string>{"g", "h", "v"}));

  selected->setSelected(false);
  ns::RunLoop::main().advance(1);
  // With nothing selected and nestedViewSelected cleared on g and h, the pick returns to the
  // outermost g.
  for (auto view : {liveOf(g), liveOf(h)}) view->nestedViewSelected = false;
  EXPECT_EQ(pickAt(onV), "g");
  // With Command held, the deepest view, v, is picked.
  send(appkit::NSEventType::FlagsChanged, {}, appkit::NSEventModifierFlagCommand);
  EXPECT_EQ(pickAt(onV), "v");
}

TEST_F(HitTestingTest, OnlyASecondPressBetween0point02And0point25SecondsGoesDeeper) {
  struct Case {
    double after;
    const char* picks;
  } cases[] = {{0.01, "g"}, {0.03, "h"}, {0.24, "h"}, {0.3, "g"}};
  for (const auto& c : cases) {
    // Each case rebuilds the tree from scratch, so one case's selection can't affect the next.
    SetUp();
    host(r);
    const gfx::Point onV{50, 300};
    auto first = std::dynamic_pointer_cast<TDUIView>(content->hitTest(onV));
    ASSERT_TRUE(first);
    press(onV);
    first->setSelected(true);
    ns::RunLoop::main().advance(c.after);
    EXPECT_EQ(pickAt(onV), c.picks) << c.after;
    TearDown();
  }
}

TEST_F(HitTestingTest, LockedTransparentAndNestedComponentViewsByMode) {
  auto locked = modelAt("locked", {0, 0, 50, 50});
  locked->locked = true;
  // Opacity 0 on the container is expected to hide its inside view from the pick as well.
  auto clear = modelAt("clear", {100, 0, 50, 50}, {modelAt("inside", {0, 0, 10, 10})});
  clear->alpha = 0;
  auto inner = modelAt("inner", {0, 0, 20, 20});
  auto component = modelAt("k", {200, 0, 50, 50}, {inner});
  // The "component" timeline type is what makes k be picked whole while editing rather than its
  // inner view.
  component->timelineType = "component";
  r->subviews = {locked, clear, component};
  host(r);
  liveOf(locked)->interactionsMask = kTDInteractionTap;
  // Window points: each view's top-left area (the root is 400 high).
  struct Case {
    gfx::Point at;
    const char* editing;
    const char* running;
  } cases[] = {
      {{5, 395}, "r", "locked"},   // locked: passed over only while editing
      {{105, 395}, "r", "r"},      // opacity 0 hides the view and its inside
      {{205, 395}, "k", "r"},      // a nested component is picked whole; running, its views have no mask
  };
  for (const auto& c : cases) EXPECT_EQ(pickAt(c.at), c.editing) << c.at.x;
  // After run, the locked view's tap mask is set again so it can take the tap while running.
  run();
  liveOf(locked)->interactionsMask = kTDInteractionTap;
  for (const auto& c : cases) EXPECT_EQ(pickAt(c.at), c.running) << c.at.x;
}

TEST_F(HitTestingTest, RunningTapsClimbToTheNearestTapHandlerAndHoversReportTheViewOrNothing) {
  auto text = modelAt("t", {10, 10, 20, 20});
  auto button = modelAt("b", {10, 10, 100, 100}, {text});
  auto behind = modelAt("behind", {200, 10, 100, 100});
  auto front = modelAt("front", {200, 10, 100, 100});
  r->subviews = {button, behind, front};
  host(r);
  root->setShouldTrackMouse(true);
  run();
  auto recorder = std::make_shared<InteractionRecorder>();
  listenEverywhere(root, recorder);
  liveOf(behind)->interactionsMask = kTDInteractionTap;
  // onText lies on t inside b; onFront lies where front covers behind.
  const gfx::Point onText{25, 375}, onFront{250, 350};

  struct Case {
    std::uint64_t buttonMask;
    gfx::Point at;
    const char* expected;
  } cases[] = {
      {kTDInteractionTap, onText, "b,1"},
      {kTDInteractionMouseEnter, onText, "r,1"},  // only a hover bit: the tap reaches the root
      {0, onFront, "behind,1"},                   // a view without interactions lets the press through
  };
  for (const auto& c : cases) {
    liveOf(button)->interactionsMask = c.buttonMask;
    recorder->events.clear();
    press(c.at);
    // A tap climbs from t to the nearest view whose mask has the tap bit. A view with only a hover
    // bit, or with no mask, doesn't stop it.
    EXPECT_EQ(recorder->events, std::vector<std::string>{c.expected}) << c.expected;
  }
  window->makeKeyAndOrderFront();
  send(appkit::NSEventType::MouseMoved, {900, 900});  // the window builds its cursor rectangles once
  recorder->events.clear();
  send(appkit::NSEventType::MouseMoved, {250, 350});
  send(appkit::NSEventType::MouseMoved, {700, 700});
  // Entering reports as moving.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"behind,8", "behind,8", "-,8"}));
}

TEST_F(HitTestingTest, PermissionsAndOneWriteBackAtTheEndOfADrag) {
  host(r);
  auto group = liveOf(g);
  EXPECT_TRUE(group->draggable());
  // While an animation plays, the group can be neither dragged nor resized.
  context->setIsPlayingAnimation(true);
  EXPECT_FALSE(group->draggable());
  EXPECT_FALSE(group->isResizable());
  context->setIsPlayingAnimation(false);
  // A root that is selectable but not editable also stops its descendants from being dragged.
  r->selectableNotEditable = true;
  EXPECT_FALSE(group->draggable());
  r->selectableNotEditable = false;

  UpdateCounter updates(g);
  // A press without movement writes nothing back to the model.
  press({50, 300});  // no movement
  EXPECT_EQ(updates.count, 0);
  EXPECT_TRUE(group->allowDragToChangeSuperview);
  // A 10-point drag writes back once, at the end, moving g's x from 10 to 20.
  press({50, 300}, {10, 0});
  EXPECT_EQ(updates.count, 1);
  EXPECT_EQ(g->x, 20);
  EXPECT_TRUE(group->allowDragToChangeSuperview);
}

TEST_F(HitTestingTest, WhileRunningTheDragAfterASwallowedPressMovesNothing) {
  host(r);
  auto group = liveOf(g);
  press({50, 300}, {10, 0});  // a drag while editing leaves its press behind
  ASSERT_EQ(g->x, 20);
  run();
  group->interactionsMask = kTDInteractionTap;
  const gfx::Rect before = group->frame();
  UpdateCounter updates(g);
  // While running with a tap mask on g, the press goes to the tap. The drag that follows leaves
  // the frame, the model's x and the update count unchanged.
  press({50, 300}, {30, 0});
  EXPECT_EQ(group->frame(), before);
  EXPECT_EQ(g->x, 20);
  EXPECT_EQ(updates.count, 0);
}

TEST_F(HitTestingTest, AContainerChangeMovesTheModelAndRenamesAClashingVariable) {
  auto clash = modelAt("v", {0, 0, 5, 5});
  g->subviews.push_back(clash);
  host(r);
  auto moved = liveOf(v), from = liveOf(h), to = liveOf(g);
  // The name is computed before the move, while g already holds another model called "v".
  std::string expectedName = g->uniqueNameForVariable(*v, std::string("v"));
  UpdateCounter oldUpdates(h), newUpdates(g), ownUpdates(v);
  // The live view is moved by hand and the hook is called directly, so no drag is needed to move
  // the model.
  to->addSubview(moved);
  moved->viewDidChangeSuperview(from, to);
  // The model leaves h, is appended to g and takes the clash-free name.
  EXPECT_EQ(v->variableID, expectedName);
  EXPECT_NE(v->variableID, "v");
  EXPECT_TRUE(h->subviews.empty());
  EXPECT_EQ(g->subviews.back(), v);
  // h and v each update once, and g at least once.
  EXPECT_EQ(oldUpdates.count, 1);
  EXPECT_GE(newUpdates.count, 1);
  EXPECT_EQ(ownUpdates.count, 1);
}

}  // namespace zelto
