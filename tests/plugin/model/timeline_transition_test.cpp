// Transitions, timelines and keyframes: names and builds between two
// states, rebuilds that keep timing, total time, keyframe lookup by time,
// path rewrites, easing curves, and the web animation and hover models.
#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "plugin/model/decoder.h"
#include "plugin/model/hover.h"
#include "plugin/model/timeline.h"

namespace zelto {
namespace {

using Transition = TDModelActionScriptAnimation;

// Builds a named view state. Its overrides map a path such as "this;a" to the field values that
// the state changes.
TDModelViewStatePtr state(std::string name, rt::Value overrides = rt::Value::Dictionary{}) {
  auto out = TDModel::create<TDModelViewState>();
  out->name = std::move(name);
  out->overrides = std::move(overrides);
  return out;
}

// Builds a view with the given variableID and children. Each view keeps its default position and
// opacity.
TDModelViewPtr view(std::string id, std::vector<TDModelViewPtr> children = {}) {
  auto out = TDModel::create<TDModelView>();
  out->variableID = std::move(id);
  out->subviews = std::move(children);
  return out;
}

// A component with the children a and b, both at (0, 0) and opaque.
TDModelViewPtr component() { return view("card", {view("a"), view("b")}); }

// Builds a keyframe that starts after delay and runs for duration. It ends at delay + duration.
std::shared_ptr<TDModelAnimation> keyframe(float delay, float duration) {
  auto out = TDModel::create<TDModelAnimation>();
  out->delay = delay;
  out->duration = duration;
  return out;
}

// Builds a timeline for a path. setTarget turns "." into ";", as the path tests further down
// check.
std::shared_ptr<TDModelAnimationTimeline> timeline(std::string target,
                                                   std::vector<std::shared_ptr<TDModelAnimation>> keyframes = {}) {
  auto out = TDModel::create<TDModelAnimationTimeline>();
  out->setTarget(std::move(target));
  out->animations = std::move(keyframes);
  return out;
}

// Lists the timelines' targets in stored order, for comparing a transition's shape in one step.
std::vector<std::string> targetsOf(const Transition& t) {
  std::vector<std::string> out;
  for (const auto& tl : t.timelines) out.push_back(tl->target());
  return out;
}

class TimelineTest : public ::testing::Test {
 protected:
  // Installs the shared decoder as the mapping, which the copies and decodes below need.
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// ---- building a transition ----

TEST_F(TimelineTest, NamesComeFromTheCapitalisedStateNames) {
  struct Case {
    TDModelViewStatePtr origin, target;
    std::string name;
  };
  // Each word of a state name is capitalised, with the rest of the word lowercased: "openMenu"
  // gives "Openmenu" and "MENU closed" gives "Menu Closed". A missing origin is shown as
  // "Initial". A missing target gives the "Transition from" form.
  const Case cases[] = {
      {state("keyframe1"), state("keyframe2"), "Transition (Keyframe1 -> Keyframe2)"},
      {nullptr, state("keyframe2"), "Transition (Initial -> Keyframe2)"},
      {state("keyframe1"), nullptr, "Transition from Keyframe1"},
      {state("openMenu"), state("MENU closed"), "Transition (Openmenu -> Menu Closed)"},
  };
  for (const auto& c : cases) {
    auto t = Transition::newScriptAnimationFromState(c.origin, c.target, component());
    EXPECT_EQ(t->name, c.name);
    EXPECT_EQ(t->modelID.rfind("Transition_", 0), 0u);
  }
}

TEST_F(TimelineTest, BuildsOneDefaultKeyframePerViewTheTargetChanges) {
  // The target changes only x of "this;a", so exactly one timeline is built. Its one keyframe
  // starts at 0, lasts 0.2, uses ease-in-out with its points, and holds the target's override as
  // its state.
  auto target = state("two", rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 10}})}}));
  auto t = Transition::newScriptAnimationFromState(nullptr, target, component());
  EXPECT_EQ(t->targetStateName, "two");
  // With a null origin, no origin name is recorded.
  EXPECT_FALSE(t->originStateName);
  ASSERT_EQ(targetsOf(*t), (std::vector<std::string>{"this;a"}));
  ASSERT_EQ(t->timelines[0]->animations.size(), 1u);
  const auto& k = *t->timelines[0]->animations[0];
  EXPECT_EQ(k.delay, 0);
  EXPECT_FLOAT_EQ(k.duration, 0.2f);
  EXPECT_EQ(k.curve(), "ease-in-out");
  EXPECT_EQ(k.cubicBezier, ".42;0;.58;1");
  EXPECT_EQ(k.state, rt::Value::dictOf({{"x", 10}}));
}

TEST_F(TimelineTest, KeyframeStatesCombineTargetValuesWithTheValuesTheOriginChanged) {
  struct Case {
    const char* what;
    rt::Value origin, target;
    rt::Value expected;  // path → keyframe state
  };
  // The views sit at (0, 0) and are opaque. In the first case, origin x 5, y 5 and target x 10
  // give x 10 from the target and y 0, the view's current value. In the second, the origin's alpha
  // 0 on b goes back to 1. In the third, origin values that already match give an empty state, but
  // the timeline is still built. Paths that name no view are dropped. "this" reaches the component
  // itself.
  const Case cases[] = {
      {"both change this;a: the target's values plus current values of the origin's other fields",
       rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 5}, {"y", 5}})}}),
       rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 10}})}}),
       rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 10}, {"y", 0}})}})},
      {"only the origin changes this;b: back to its current value",
       rt::Value::dictOf({{"this;b", rt::Value::dictOf({{"alpha", 0}})}}),
       rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 10}})}}),
       rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 10}})}, {"this;b", rt::Value::dictOf({{"alpha", 1}})}})},
      {"origin values that agree with the view give an empty state",
       rt::Value::dictOf({{"this;b", rt::Value::dictOf({{"alpha", 1}})}}), rt::Value::Dictionary{},
       rt::Value::dictOf({{"this;b", rt::Value::Dictionary{}}})},
      {"paths naming no view give nothing",
       rt::Value::dictOf({{"this;gone", rt::Value::dictOf({{"x", 3}})}, {"this;parent", rt::Value::dictOf({{"x", 3}})}}),
       rt::Value::Dictionary{}, rt::Value::Dictionary{}},
      {"the component itself by \"this\"", rt::Value::dictOf({{"this", rt::Value::dictOf({{"x", 4}})}}),
       rt::Value::Dictionary{}, rt::Value::dictOf({{"this", rt::Value::dictOf({{"x", 0}})}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = Transition::newScriptAnimationFromState(state("one", c.origin), state("two", c.target), component());
    // Collects each timeline's single keyframe state by path, so the whole transition can be
    // compared with one dictionary.
    rt::Value states = rt::Value::Dictionary{};
    for (const auto& tl : t->timelines) {
      ASSERT_EQ(tl->animations.size(), 1u);
      states.set(tl->target(), tl->animations[0]->state);
    }
    EXPECT_EQ(states, c.expected);
    EXPECT_EQ(t->originStateName, "one");
    EXPECT_EQ(t->targetStateName, "two");
  }
}

TEST_F(TimelineTest, WithoutTargetStateKeyframesComeFromTheOriginAlone) {
  auto origin = state("one", rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 5}})}}));
  // With no target, every field the origin changed goes back to the view's current value: x 5
  // becomes x 0.
  auto t = Transition::newScriptAnimationFromState(origin, nullptr, component());
  EXPECT_FALSE(t->targetStateName);
  ASSERT_EQ(targetsOf(*t), (std::vector<std::string>{"this;a"}));
  EXPECT_EQ(t->timelines[0]->animations[0]->state, rt::Value::dictOf({{"x", 0}}));
}

TEST_F(TimelineTest, RebuildKeepsTimingAndEarlierKeyframesAndDropsUnchangedViews) {
  auto card = component();
  auto target = state("two", rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 10}})},
                                                {"this;b", rt::Value::dictOf({{"alpha", 0}})}}));
  // The first build gives timelines for a and b. Then an earlier keyframe is put in front on a,
  // and the last keyframe gets its own delay, duration and curve.
  auto t = Transition::newScriptAnimationFromState(state("one"), target, card);
  auto a = t->timeLineForModelWithRelativePath("this;a");
  auto first = keyframe(0, 0.1f);
  first->state = rt::Value::dictOf({{"x", 2}});
  a->animations.insert(a->animations.begin(), first);
  a->animations.back()->delay = 0.5f;
  a->animations.back()->duration = 1.2f;
  a->animations.back()->setCurve("linear");

  auto changed = state("two", rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 20}})}}));
  int posted = 0;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(kModelUpdatedNotification, t,
                                                                  [&](const ns::Notification&) { ++posted; });
  // Two rebuilds run, the second with false as its last argument. The test expects one update in
  // total from the two calls.
  t->updateWithOriginState(state("one"), changed, card);
  t->updateWithOriginState(state("one"), changed, card, false);
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(posted, 1);

  // After the rebuild, b no longer changes and its timeline is gone. a keeps the same timeline
  // object and its earlier keyframe untouched. The last keyframe keeps delay 0.5, duration 1.2 and
  // "linear", and takes the new state x 20.
  ASSERT_EQ(targetsOf(*t), (std::vector<std::string>{"this;a"}));
  EXPECT_EQ(t->timelines[0], a);
  ASSERT_EQ(a->animations.size(), 2u);
  EXPECT_EQ(a->animations[0], first);
  EXPECT_EQ(first->state, rt::Value::dictOf({{"x", 2}}));
  const auto& last = *a->animations[1];
  EXPECT_FLOAT_EQ(last.delay, 0.5f);
  EXPECT_FLOAT_EQ(last.duration, 1.2f);
  EXPECT_EQ(last.curve(), "linear");
  EXPECT_EQ(last.state, rt::Value::dictOf({{"x", 20}}));
}

TEST_F(TimelineTest, KeyframesOwnTheModelValuesTheyHold) {
  auto card = component();
  auto constraintLike = TDModel::create<TDModelAnimationWeb>();  // any model value
  auto target = state("two", rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"enter", constraintLike}})}}));
  auto t = Transition::newScriptAnimationFromState(nullptr, target, card);
  // A model stored in an override is copied into the keyframe. The held object is equal to the one
  // given but is not the same object, so later edits to either stay apart.
  auto held = t->timelines[0]->animations[0]->state["enter"].as<TDModelAnimationWeb>();
  ASSERT_TRUE(held);
  EXPECT_NE(held, constraintLike);
  EXPECT_TRUE(held->isEqual(*constraintLike));
}

TEST_F(TimelineTest, TimelineLookupAppendsAMissingPath) {
  // Looking up a path returns the existing timeline when there is one. Otherwise it appends a new
  // empty timeline, so the order of first lookup is kept.
  auto t = TDModel::create<Transition>();
  auto a = t->timeLineForModelWithRelativePath("this;a");
  EXPECT_EQ(t->timeLineForModelWithRelativePath("this;a"), a);
  auto b = t->timeLineForModelWithRelativePath("this;b");
  EXPECT_NE(a, b);
  EXPECT_EQ(targetsOf(*t), (std::vector<std::string>{"this;a", "this;b"}));
  EXPECT_TRUE(a->animations.empty());
}

// ---- time ----

TEST_F(TimelineTest, TotalTimeIsTheLatestEndOfTheLastKeyframes) {
  struct Case {
    std::vector<std::shared_ptr<TDModelAnimationTimeline>> timelines;
    float total;
    bool empty;
  };
  // Each timeline contributes the end of its last keyframe, and the total is the largest of these.
  // In the first case a ends at 0 + 0.7 and b at 0.5 + 0.5, so the total is 1.0. In the second,
  // only the last keyframe counts (0 + 0.2), even though the first ends at 1.5. Timelines without
  // keyframes add nothing: a lone keyframe at 0.1 + 0.2 gives 0.3.
  const Case cases[] = {
      {{timeline("this;a", {keyframe(0, 0.7f)}), timeline("this;b", {keyframe(0.5f, 0.5f)})}, 1.0f, false},
      {{timeline("this;a", {keyframe(0.5f, 1.0f), keyframe(0, 0.2f)})}, 0.2f, false},  // the last, not the latest
      {{}, 0, true},
      {{timeline("this;a"), timeline("this;b")}, 0, true},
      {{timeline("this;a"), timeline("this;b", {keyframe(0.1f, 0.2f)})}, 0.3f, false},
  };
  for (const auto& c : cases) {
    auto t = TDModel::create<Transition>();
    t->timelines = c.timelines;
    EXPECT_FLOAT_EQ(t->totalAnimationTime(), c.total);
    EXPECT_EQ(t->isEmpty(), c.empty);
  }
}

TEST_F(TimelineTest, LatestKeyframeStartedBeforeATime) {
  auto first = keyframe(0, 0.2f), second = keyframe(0.5f, 0.2f);
  first->state = rt::Value::dictOf({{"x", 1}});
  second->state = rt::Value::dictOf({{"x", 2}});
  auto tl = timeline("this;a", {first, second});
  // A keyframe must start strictly before the time. At 0 nothing has started. At 0.5 the second
  // keyframe, which starts at 0.5, does not count yet, so the first is returned. At 0.6 the second
  // is returned. modelStateForTime gives that keyframe's state, or a null value when none has
  // started.
  const std::pair<float, std::shared_ptr<TDModelAnimation>> cases[] = {
      {0, nullptr}, {-1, nullptr}, {0.1f, first}, {0.5f, first}, {0.6f, second}, {10, second}};
  for (const auto& [time, expected] : cases) {
    EXPECT_EQ(tl->latestAnimationStartedBeforeTime(time), expected) << time;
    EXPECT_EQ(tl->modelStateForTime(time), expected ? expected->state : rt::Value()) << time;
  }
  // The walk stops at the first keyframe not started yet, even when a later
  // one in the list started earlier.
  auto unsorted = timeline("this;a", {keyframe(0.5f, 0.2f), keyframe(0, 0.2f)});
  EXPECT_EQ(unsorted->latestAnimationStartedBeforeTime(0.3f), nullptr);
  // A timeline with no keyframes never has one to return.
  EXPECT_EQ(timeline("this;a")->latestAnimationStartedBeforeTime(1), nullptr);
}

// ---- paths ----

TEST_F(TimelineTest, TimelineTargetsUseTheCurrentDelimiter) {
  // Dots become ";" both through setTarget and through decoding the "target" key. Strings that are
  // empty or already use ";" are kept as they are.
  const std::pair<std::string, std::string> cases[] = {{"this.a.b", "this;a;b"}, {"", ""}, {"this;a", "this;a"}};
  for (const auto& [given, stored] : cases) {
    EXPECT_EQ(timeline(given)->target(), stored);
    auto decoded = std::dynamic_pointer_cast<TDModelAnimationTimeline>(TDModelDecoder::modelObjectFromDictionary(
        rt::Value::dictOf({{"model_class", "TDModelAnimationTimeline"}, {"target", given}})));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->target(), stored);
  }
}

TEST_F(TimelineTest, RefactorPathRewritesListenersThenTimelines) {
  // A refactor renames the path itself and the paths below it: "this;a;b" becomes "this;c;b". It
  // leaves a longer name that only shares the text ("this;ab") and the parent "this" alone.
  const std::pair<std::string, std::string> cases[] = {
      {"this;a", "this;c"}, {"this;a;b", "this;c;b"}, {"this;ab", "this;ab"}, {"this", "this"}};
  auto t = TDModel::create<Transition>();
  for (const auto& [before, after] : cases) {
    t->timeLineForModelWithRelativePath(before);
    t->addListenerWithTarget(before, "click");
  }
  t->refactorPath("this;a", "this;c");
  // Timelines and listeners were added in the same order, so the i-th of each must carry the same
  // rewritten path.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(t->timelines[i]->target(), cases[i].second);
    EXPECT_EQ((*t->listeners)[i]->target(), cases[i].second);
  }
}

TEST_F(TimelineTest, RelativePathRewriteChangesTimelineTargetsOnly) {
  auto t = TDModel::create<Transition>();
  t->timeLineForModelWithRelativePath("this;title");
  t->timeLineForModelWithRelativePath("this;titles");
  t->addListenerWithTarget("this;title", "click");
  // The block returns a dotted path, and the stored target is converted to ";". Listener targets
  // are not passed through it. The call returns true only when some target changed, so a second
  // run with nothing left to rename returns false.
  auto rename = [](const std::string& p) { return p == "this;title" ? std::string("this.heading") : p; };
  EXPECT_TRUE(t->updateRelativePathsWithBlock(rename));
  EXPECT_EQ(targetsOf(*t), (std::vector<std::string>{"this;heading", "this;titles"}));
  EXPECT_EQ(t->listeners->front()->target(), "this;title");
  EXPECT_FALSE(t->updateRelativePathsWithBlock(rename));
}

// ---- easing ----

TEST_F(TimelineTest, SetCurveSetsThePointsOfNamedCurvesOnly) {
  // Named curves replace the control points with their own. "custom" and an unknown name such as
  // "bouncy" are stored as the curve name but keep the points that were there before.
  const std::pair<std::string, std::string> cases[] = {{"ease-in", ".42;0;1;1"},
                                                       {"ease-in-out", ".42;0;.58;1"},
                                                       {"ease-out", "0;0;.58;1"},
                                                       {"linear", "0;0;1;1"},
                                                       {"custom", "0.1;0.2;0.3;0.4"},
                                                       {"bouncy", "0.1;0.2;0.3;0.4"}};
  for (const auto& [name, points] : cases) {
    auto k = TDModel::create<TDModelAnimation>();
    k->cubicBezier = "0.1;0.2;0.3;0.4";
    k->setCurve(name);
    EXPECT_EQ(k->curve(), name);
    EXPECT_EQ(k->cubicBezier, points);
  }
}

TEST_F(TimelineTest, CurveNamesFollowTheControlPoints) {
  // Points are compared as numbers, so "0.42" matches ".42" and "1.0" matches "1". A count other
  // than four, an empty string or text that is not a number gives "custom". The points string
  // itself is never rewritten.
  const std::pair<std::string, std::string> cases[] = {
      {"0.42;0;0.58;1", "ease-in-out"}, {".42;0;1;1", "ease-in"},  {"0;0;0.58;1.0", "ease-out"},
      {"0;0;1;1", "linear"},            {"0.25;0.1;0.25;1", "custom"}, {"0;0;1", "custom"},
      {"0;0;1;1;0", "custom"},          {"", "custom"},               {"a;b;c;d", "custom"}};
  for (const auto& [points, name] : cases) {
    auto k = TDModel::create<TDModelAnimation>();
    k->cubicBezier = points;
    k->updateCurveFromCubic();
    EXPECT_EQ(k->curve(), name) << points;
    EXPECT_EQ(k->cubicBezier, points);
  }
}

TEST_F(TimelineTest, KeyframesDecodeWithTheirStoredPoints) {
  auto k = TDModel::create<TDModelAnimation>();
  // The default duration is 0.2, so with delay 0.25 the keyframe ends at 0.25 + 0.2 = 0.45.
  k->setCurve("ease-in");
  k->setCurve("custom");  // keeps the ease-in points
  k->cubicBezier = "0.3;0.1;0.2;1";
  k->delay = 0.25f;
  k->state = rt::Value::dictOf({{"alpha", 0.5}});
  EXPECT_FLOAT_EQ(k->end(), 0.45f);
  // The copy must keep the curve name "custom" with the custom points, and not derive a name from
  // the points.
  auto decoded = k->copyAs<TDModelAnimation>();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->curve(), "custom");
  EXPECT_EQ(decoded->cubicBezier, "0.3;0.1;0.2;1");
  EXPECT_EQ(decoded->state, k->state);
  EXPECT_EQ(decoded->toDictionary(), k->toDictionary());
}

// ---- field lists and the small web models ----

TEST_F(TimelineTest, FieldListsAndDefaults) {
  using Names = std::vector<std::string>;
  // Timelines, keyframes and web animations begin with the base fields modelID, variableID and
  // md5. The hover model has no variableID.
  EXPECT_EQ(TDModelAnimationTimeline::modelClass().fieldNames(),
            (Names{"modelID", "variableID", "md5", "target", "animations"}));
  EXPECT_EQ(TDModelAnimation::modelClass().fieldNames(),
            (Names{"modelID", "variableID", "md5", "delay", "duration", "curve", "cubicBezier", "state"}));
  EXPECT_EQ(TDModelAnimationWeb::modelClass().fieldNames(),
            (Names{"modelID", "variableID", "md5", "delay", "duration", "curveType", "fromCSS", "toCSS", "name"}));
  EXPECT_EQ(TDModelHover::modelClass().fieldNames(), (Names{"modelID", "md5", "curve", "duration", "css"}));
  auto tl = TDModel::create<TDModelAnimationTimeline>();
  EXPECT_EQ(tl->target(), "");
  EXPECT_TRUE(tl->animations.empty());
  auto t = TDModel::create<Transition>();
  EXPECT_TRUE(t->timelines.empty());
  EXPECT_FALSE(t->targetStateName);
  // A transition built without states has no timelines and no target name, and it is called
  // "untitled".
  EXPECT_EQ(t->name, "untitled");
  auto web = TDModel::create<TDModelAnimationWeb>();
  EXPECT_EQ(web->delay, 0);
  EXPECT_EQ(web->duration, 0);
  EXPECT_FALSE(web->fromCSS);
  auto hover = TDModel::create<TDModelHover>();
  hover->css = "color: red";
  hover->duration = 0.3f;
  // A hover's CSS and duration must survive a copy. Since the class has no variableID, its
  // dictionary never holds that key.
  auto copy = hover->copyAs<TDModelHover>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->css, "color: red");
  EXPECT_FLOAT_EQ(copy->duration, 0.3f);
  EXPECT_FALSE(hover->toDictionary().contains("variableID"));
}

TEST_F(TimelineTest, TransitionsCodeTheirTimelinesAndDescribeTheirStates) {
  auto target = state("two", rt::Value::dictOf({{"this;a", rt::Value::dictOf({{"x", 10}})}}));
  auto t = Transition::newScriptAnimationFromState(state("one"), target, component());
  auto copy = t->copyAs<Transition>();
  ASSERT_TRUE(copy);
  // The copy must match every field, including the nested timelines and keyframe states.
  EXPECT_EQ(copy->toDictionaryWithAllFields(), t->toDictionaryWithAllFields());
  EXPECT_EQ(copy->timelines[0]->animations[0]->state, rt::Value::dictOf({{"x", 10}}));
  // The description begins with the object's address in brackets, then the class name and "origin
  // -> target".
  const std::string d = t->description();
  EXPECT_EQ(d.rfind("[0x", 0), 0u) << d;
  EXPECT_NE(d.find("] <TDModelActionScriptAnimation> one -> two"), std::string::npos) << d;
}

}  // namespace
}  // namespace zelto
