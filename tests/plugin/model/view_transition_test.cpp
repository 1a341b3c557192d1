// Transitions of a component: queries, adding a transition for an event
// with its conflicting listeners and empty transitions removed, keyframe
// chains, rebuilding, the entry transition and the state-zero migration.
#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "plugin/model/decoder.h"
#include "plugin/model/timeline.h"
#include "tests/plugin/model/view_test_doubles.h"

namespace zelto::test {
namespace {

using rt::Value;
using Transition = TDModelActionScriptAnimation;
using TransitionPtr = TDModelActionScriptAnimationPtr;

TransitionPtr transition(std::optional<std::string> origin, std::optional<std::string> target) {
  auto out = TDModel::create<Transition>();
  out->originStateName = std::move(origin);
  out->targetStateName = std::move(target);
  return out;
}

std::vector<std::optional<std::string>> targetsOf(const TransitionPtr& t) {
  std::vector<std::optional<std::string>> out;
  for (const auto& listener : t->listeners.value_or(std::vector<std::shared_ptr<TDModelEventListener>>{}))
    out.push_back(listener->target());
  return out;
}

// component ─┬─ button
//            └─ card ─ title
// with the states one, two and three; two moves the button.
class ViewTransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    component = makeView("component", {makeView("button"), makeView("card", {makeView("title")})});
    component->timelineType = "component";
    live = TestLiveElement::showTree(component);
    component->states.emplace();
    for (const char* name : {"one", "two", "three"}) {
      auto state = TDModel::create<TDModelViewState>();
      state->name = name;
      component->states->push_back(state);
    }
    state("two")->overrides = Value::dictOf({{"this;button", Value::dictOf({{"x", 40}})}});
  }
  TDModelViewStatePtr state(const std::string& name) { return component->stateNamed(name); }
  TDModelViewPtr view(const std::string& path) { return component->modelWithRelativePath(path); }

  TDModelViewPtr component;
  std::shared_ptr<TestLiveElement> live;
};

// ---- queries ----

TEST_F(ViewTransitionTest, QueriesSelectByOriginAndTargetNames) {
  auto entry = transition(std::nullopt, "one");
  auto oneTwo = transition("one", "two");
  auto twoOne = transition("two", "one");
  auto fromOne = transition("one", std::nullopt);
  auto link = TDModel::create<TDModelActionPresentScreen>();
  link->originStateName = "one";
  component->actions = {oneTwo, entry, link, twoOne, fromOne};
  using List = TDModelView::Transitions;

  EXPECT_EQ(component->animations(), (List{oneTwo, twoOne, fromOne}));
  EXPECT_EQ(component->animationsFromState(nullptr), (List{entry}));
  EXPECT_EQ(component->animationsFromState(TDModel::create<TDModelViewState>()), (List{entry}));  // no name
  EXPECT_EQ(component->animationsFromState(state("one")), (List{oneTwo, fromOne}));
  EXPECT_EQ(component->animationsToState(state("one")), (List{twoOne}));  // the entry has no origin
  EXPECT_EQ(component->animationsToState(nullptr), (List{fromOne}));
  EXPECT_EQ(component->animationsFromState(state("one"), state("two")), (List{oneTwo}));
  EXPECT_EQ(component->animationsFromState(nullptr, state("one")), List{});
  EXPECT_EQ(component->backwardCompatibilityAnimation(), entry);

  component->actions.clear();
  EXPECT_TRUE(component->animations().empty());
  EXPECT_EQ(component->backwardCompatibilityAnimation(), nullptr);
}

// ---- adding a transition for an event ----

TEST_F(ViewTransitionTest, AddingBetweenTheSameStateChangesNothing) {
  EXPECT_EQ(component->addAnimationFrom(state("one"), state("one"), "click", view("this;button")), nullptr);
  EXPECT_TRUE(component->actions.empty());
}

TEST_F(ViewTransitionTest, ANewTransitionGetsItsListenerAndTimelines) {
  auto added = component->addAnimationFrom(state("one"), state("two"), "click", view("this;card;title"));
  ASSERT_TRUE(added);
  EXPECT_EQ(component->actions, (std::vector<TDModelActionPtr>{added}));
  EXPECT_EQ(added->name, "Transition (One -> Two)");
  EXPECT_EQ(added->originStateName, "one");
  EXPECT_EQ(added->targetStateName, "two");
  ASSERT_EQ(added->timelines.size(), 1u);
  EXPECT_EQ(added->timelines[0]->target(), "this;button");
  EXPECT_EQ(targetsOf(added), (std::vector<std::optional<std::string>>{"this;card;title"}));
  EXPECT_EQ(added->listeners->front()->event, "click");
}

TEST_F(ViewTransitionTest, ListenerTargetsNameTheViewOrTheComponent) {
  struct Case {
    const char* event;
    const char* view;  // null: no view
    const char* expected;
  };
  const Case cases[] = {
      {"click", "this;button", "this;button"}, {"mouseenter", "this;card", "this;card"},
      {"click", "this", "this"},                {"click", nullptr, "this"},
      {"timer", "this;button", "this"},
  };
  for (const auto& test : cases) {
    component->actions.clear();
    auto added =
        component->addAnimationFrom(state("one"), state("two"), test.event, test.view ? view(test.view) : nullptr);
    ASSERT_TRUE(added);
    EXPECT_EQ(targetsOf(added), (std::vector<std::optional<std::string>>{test.expected})) << test.event;
  }
}

TEST_F(ViewTransitionTest, AnEventOnATargetLeadsToOneTargetStatePerOrigin) {
  auto button = view("this;button");
  auto oneTwo = component->addAnimationFrom(state("one"), state("two"), "click", button);
  auto oneTwoHover = component->addAnimationFrom(state("one"), state("two"), "mouseenter", button);
  EXPECT_EQ(oneTwoHover, oneTwo);
  auto twoThree = component->addAnimationFrom(state("two"), state("three"), "click", button);  // another origin

  auto oneThree = component->addAnimationFrom(state("one"), state("three"), "click", button);
  EXPECT_NE(oneThree, oneTwo);
  EXPECT_EQ(component->actions, (std::vector<TDModelActionPtr>{oneTwo, twoThree, oneThree}));
  EXPECT_EQ(oneTwo->listeners->size(), 1u);
  EXPECT_EQ(oneTwo->listeners->front()->event, "mouseenter");

  // Moving the last listener of one→two away removes that transition.
  component->addAnimationFrom(state("one"), state("three"), "mouseenter", button);
  EXPECT_EQ(component->actions, (std::vector<TDModelActionPtr>{twoThree, oneThree}));
  EXPECT_EQ(twoThree->listeners->size(), 1u);
}

TEST_F(ViewTransitionTest, AStateKeepsOneTimerTransition) {
  component->addAnimationFrom(state("one"), state("two"), "timer", view("this;button"));
  auto toThree = component->addAnimationFrom(state("one"), state("three"), "timer", view("this;card"));
  EXPECT_EQ(component->actions, (std::vector<TDModelActionPtr>{toThree}));
}

TEST_F(ViewTransitionTest, AddingTheSameListenerAgainPostsTheTransitionsUpdate) {
  std::vector<std::pair<rt::ObjectPtr, Value>> posted;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kModelUpdatedNotification, nullptr,
      [&](const ns::Notification& n) { posted.emplace_back(n.object, n.userInfo["type"]); });
  auto first = component->addAnimationFrom(state("one"), state("two"), "click", view("this;button"));
  auto second = component->addAnimationFrom(state("one"), state("two"), "click", view("this;button"));
  ns::NotificationCenter::defaultCenter().removeObserver(token);

  EXPECT_EQ(first, second);
  EXPECT_EQ(component->actions.size(), 1u);
  ASSERT_EQ(first->listeners->size(), 1u);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].first, first->listeners->front());
  EXPECT_EQ(posted[0].second, Value(7));
  EXPECT_EQ(posted[1].first, first);
  EXPECT_EQ(posted[1].second, Value(5));
}

TEST_F(ViewTransitionTest, OnlyTransitionsWithoutListenersAreRemoved) {
  auto link = TDModel::create<TDModelActionPresentScreen>();  // started by its trigger
  auto empty = transition("one", "two");
  auto emptyList = transition("two", "one");
  emptyList->listeners.emplace();
  auto listening = transition("one", "three");
  listening->addListenerWithTarget("this", "click");
  component->actions = {link, empty, emptyList, listening};

  component->removeActionsWithoutListeners();
  EXPECT_EQ(component->actions, (std::vector<TDModelActionPtr>{link, listening}));

  auto added = component->addAnimationFrom(state("two"), state("three"), "click", nullptr);
  EXPECT_EQ(component->actions, (std::vector<TDModelActionPtr>{link, listening, added}));
}

TEST_F(ViewTransitionTest, RemovingATransitionRemovesEveryEqualAction) {
  auto a = transition("one", "two");
  auto b = transition("two", "three");
  auto aCopy = a->copyAs<Transition>();
  component->actions = {a, b, aCopy};
  component->removeScriptAnimation(a);
  EXPECT_EQ(component->actions, (std::vector<TDModelActionPtr>{b}));
}

// ---- keyframe chains ----

TEST_F(ViewTransitionTest, ChainedTransitionsStartWhenTheOneBeforeEnds) {
  component->addAnimationToState(state("three"));
  ASSERT_EQ(component->actions.size(), 1u);
  auto chained = std::dynamic_pointer_cast<Transition>(component->actions[0]);
  ASSERT_TRUE(chained);
  EXPECT_EQ(chained->originStateName, "two");
  EXPECT_EQ(chained->targetStateName, "three");
  ASSERT_EQ(chained->listeners->size(), 1u);
  const auto& listener = chained->listeners->front();
  EXPECT_EQ(listener->event, "animationend");
  EXPECT_EQ(listener->animationName, chained->name);
  EXPECT_EQ(listener->target(), std::nullopt);

  component->states->resize(1);
  component->actions.clear();
  component->addAnimationToState(state("one"));
  ASSERT_EQ(component->actions.size(), 1u);
  auto first = std::dynamic_pointer_cast<Transition>(component->actions[0]);
  EXPECT_EQ(first->originStateName, std::nullopt);
  EXPECT_EQ(first->name, "Transition (Initial -> One)");

  component->addAnimationFromState(state("one"), nullptr);  // no target: nothing
  EXPECT_EQ(component->actions.size(), 1u);
}

// ---- rebuilding ----

TEST_F(ViewTransitionTest, UpdatingSkipsTransitionsWhoseStatesAreMissing) {
  struct Case {
    std::optional<std::string> origin, target;
    bool rebuilt;
  };
  const Case cases[] = {
      {"one", "two", true},          {std::nullopt, "two", true}, {"two", std::nullopt, true},
      {"gone", "two", false},        {"one", "gone", false},      {std::nullopt, std::nullopt, false},
      {std::nullopt, "gone", false},
  };
  for (const auto& test : cases) {
    auto t = transition(test.origin, test.target);
    component->updateAnimations({t});
    EXPECT_EQ(!t->timelines.empty(), test.rebuilt)
        << test.origin.value_or("(none)") << " -> " << test.target.value_or("(none)");
  }
}

TEST_F(ViewTransitionTest, UpdatingAStateRebuildsTheTransitionsOutOfAndIntoIt) {
  auto out = transition("two", "one");
  auto in = transition("one", "two");
  auto other = transition("one", "three");
  component->actions = {out, in, other};
  component->updateAllAnimationsForState(state("two"));
  ASSERT_EQ(in->timelines.size(), 1u);
  EXPECT_EQ(in->timelines[0]->animations.back()->state, Value::dictOf({{"x", 40}}));
  ASSERT_EQ(out->timelines.size(), 1u);
  EXPECT_EQ(out->timelines[0]->animations.back()->state, Value::dictOf({{"x", 0}}));
  EXPECT_TRUE(other->timelines.empty());
}

// ---- the entry transition ----

TEST_F(ViewTransitionTest, TheEntryTransitionIsBuiltFirstWithOneTimerAndNoTiming) {
  component->defaultStateName = "two";
  auto link = TDModel::create<TDModelActionPresentScreen>();
  component->actions = {link};
  for (int run = 0; run < 2; ++run) {
    component->updateBackwardCompatibility();
    ASSERT_EQ(component->actions.size(), 2u) << run;
    auto entry = component->backwardCompatibilityAnimation();
    ASSERT_TRUE(entry);
    EXPECT_EQ(component->actions[0], entry);
    EXPECT_EQ(entry->targetStateName, "two");
    ASSERT_EQ(entry->listeners->size(), 1u);
    EXPECT_EQ(entry->listeners->front()->event, "timer");
    EXPECT_EQ(entry->listeners->front()->target(), std::nullopt);
    ASSERT_EQ(entry->timelines.size(), 1u);
    const auto& keyframe = entry->timelines[0]->animations.back();
    EXPECT_EQ(keyframe->duration, 0);
    EXPECT_EQ(keyframe->delay, 0);
    EXPECT_EQ(keyframe->state, Value::dictOf({{"x", 40}}));
  }
}

TEST_F(ViewTransitionTest, AnExistingEntryTransitionIsRepaired) {
  component->defaultStateName = "three";
  auto entry = transition(std::nullopt, "two");
  entry->addListenerWithTarget("this", "click");
  entry->addListenerWithTimer(300);
  auto keyframe = TDModel::create<TDModelAnimation>();
  keyframe->delay = 0.5f;
  entry->timeLineForModelWithRelativePath("this;button")->animations = {keyframe};
  auto other = transition("one", "two");
  component->actions = {other, entry};

  component->updateBackwardCompatibility();
  EXPECT_EQ(component->actions, (std::vector<TDModelActionPtr>{entry, other}));
  EXPECT_EQ(entry->targetStateName, "three");
  ASSERT_EQ(entry->listeners->size(), 1u);
  EXPECT_EQ(entry->listeners->front()->event, "timer");
  EXPECT_EQ(entry->listeners->front()->timerMS, 0);
  EXPECT_TRUE(entry->timelines.empty());  // three overrides nothing
}

// ---- the state-zero migration ----

TEST_F(ViewTransitionTest, MigrationLeavesComponentsWithADefaultAndPlainViewsAlone) {
  component->defaultStateName = "one";
  component->actions = {transition(std::nullopt, "two")};
  const Value before = component->toDictionaryWithAllFields();
  EXPECT_FALSE(component->migrateStateZero());
  EXPECT_EQ(component->toDictionaryWithAllFields(), before);

  auto plain = makeView("plain");
  EXPECT_FALSE(plain->migrateStateZero());
  EXPECT_FALSE(plain->states);
}

TEST_F(ViewTransitionTest, MigrationAddsTheInitialStateAndTiesOldTransitionsToIt) {
  auto fromNowhere = transition(std::nullopt, "two");
  fromNowhere->addListenerWithTarget("this;button", "click");
  auto toNowhere = transition("two", std::nullopt);
  auto between = transition("one", "two");
  component->actions = {fromNowhere, toNowhere, between};

  EXPECT_TRUE(component->migrateStateZero());
  ASSERT_EQ(component->states->size(), 4u);
  const auto& initial = component->states->front();
  EXPECT_EQ(initial->name, "initial");
  EXPECT_TRUE(initial->overrides.isNull());
  EXPECT_EQ(component->defaultStateName, "initial");
  EXPECT_EQ(fromNowhere->originStateName, "initial");
  EXPECT_EQ(fromNowhere->targetStateName, "two");
  EXPECT_EQ(toNowhere->targetStateName, "initial");
  EXPECT_EQ(between->originStateName, "one");

  // A new entry transition into the initial state stands first.
  auto entry = component->backwardCompatibilityAnimation();
  ASSERT_TRUE(entry);
  EXPECT_EQ(component->actions.front(), entry);
  EXPECT_EQ(entry->targetStateName, "initial");
  EXPECT_EQ(component->actions.size(), 4u);
}

TEST_F(ViewTransitionTest, MigrationNamesTheInitialStateUniquely) {
  (*component->states)[1]->name = "initial";
  EXPECT_TRUE(component->migrateStateZero());
  EXPECT_EQ(component->states->front()->name, "initial1");
  EXPECT_EQ(component->defaultStateName, "initial1");

  auto fresh = makeView("fresh");
  fresh->timelineType = "animation";
  EXPECT_TRUE(fresh->migrateStateZero());
  ASSERT_TRUE(fresh->states);
  EXPECT_EQ(fresh->states->size(), 1u);
}

}  // namespace
}  // namespace zelto::test
