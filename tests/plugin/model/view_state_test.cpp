// Component states: the state model and its override format, recording a
// state copy's edits against the default look, reversing, re-keying, and
// the state operations of a component.
#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "plugin/model/decoder.h"
#include "plugin/model/timeline.h"
#include "tests/plugin/model/view_test_doubles.h"

namespace zelto::test {
namespace {

using rt::Value;

// Without overrides the state keeps a null Value, which the recording tests expect when nothing is
// recorded.
TDModelViewStatePtr stateNamed(std::string name, Value overrides = {}) {
  auto state = TDModel::create<TDModelViewState>();
  state->name = std::move(name);
  state->overrides = std::move(overrides);
  return state;
}

// A constraints model with only the top edge pinned, used wherever an override must hold a model
// object.
std::shared_ptr<TDModelViewConstraints> pinnedTop(float constant) {
  auto constraints = TDModel::create<TDModelViewConstraints>();
  constraints->top->enabled = true;
  constraints->top->constant = constant;
  return constraints;
}

class ViewStateTest : public ::testing::Test {
 protected:
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }

  // component ─ card ─┬─ title
  //                   └─ icon
  static TDModelViewPtr makeComponent() {
    // Inside a component the paths start at "this": "this;card", "this;card;title",
    // "this;card;icon".
    auto component = makeView("component", {makeView("card", {makeView("title"), makeView("icon")})});
    component->timelineType = "component";
    return component;
  }
};

// ---- the state model ----

TEST_F(ViewStateTest, NewStateHasNoIDAndEqualsOnlyItself) {
  auto a = TDModel::create<TDModelViewState>();
  auto b = TDModel::create<TDModelViewState>();
  EXPECT_EQ(a->modelID, "");
  EXPECT_TRUE(a->overrides.isNull());
  // Equality is identity: even a fresh copy of the same state compares unequal.
  EXPECT_TRUE(a->isEqual(*a));
  EXPECT_FALSE(a->isEqual(*b));
  EXPECT_FALSE(a->isEqual(*a->copy()));
  a->name = "pressed";
  // The description ends with the state's name after "> ".
  EXPECT_TRUE(a->description().ends_with("> pressed")) << a->description();
  EXPECT_NE(a->description().find("<TDModelViewState>"), std::string::npos);
}

TEST_F(ViewStateTest, DecodingTurnsLegacyPathDelimitersIntoSemicolons) {
  // The older format separated path steps with '.'; decoding rewrites every key to the ';' form.
  const Value dictionary = Value::dictOf(
      {{"model_class", "TDModelViewState"},
       {"name", "open"},
       {"overrides", Value::dictOf({{"this.card", Value::dictOf({{"x", 4}})},
                                    {"this.card.title", Value::dictOf({{"alpha", 0.5}})}})}});
  auto state = std::dynamic_pointer_cast<TDModelViewState>(TDModelDecoder::modelObjectFromDictionary(dictionary));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->name, "open");
  EXPECT_EQ(state->overrides, Value::dictOf({{"this;card", Value::dictOf({{"x", 4}})},
                                             {"this;card;title", Value::dictOf({{"alpha", 0.5}})}}));
}

TEST_F(ViewStateTest, OverridesHoldingConstraintsSurviveEncodingAndDecoding) {
  auto state = stateNamed("open", Value::dictOf({{"this;card", Value::dictOf({{"constraints", pinnedTop(8)}})}}));
  const Value encoded = state->toDictionary();
  // A model value inside the overrides is encoded as a dictionary and decodes back to an equal
  // model.
  EXPECT_TRUE(encoded["overrides"]["this;card"]["constraints"].isDictionary());
  auto decoded = std::dynamic_pointer_cast<TDModelViewState>(TDModelDecoder::modelObjectFromDictionary(encoded));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->overrides, state->overrides);
}

// ---- recording ----

class RecordingTest : public ViewStateTest {
 protected:
  void SetUp() override {
    ViewStateTest::SetUp();
    // The original holds the default look and the copy is edited; only the copy is shown, so paths
    // resolve through its live tree.
    original = makeComponent();
    copy = original->copyAs<TDModelView>();
    live = TestLiveElement::showTree(copy);
    state = stateNamed("open");
  }
  TDModelViewPtr inCopy(const std::string& path) { return copy->modelWithRelativePath(path); }
  // Records the changes of one view, found in the copy by relative path, against its twin in the
  // original.
  void edited(const std::string& path) { state->updateWithOriginalModel(original, copy, inCopy(path)); }

  TDModelViewPtr original, copy;
  std::shared_ptr<TestLiveElement> live;
  TDModelViewStatePtr state;
};

TEST_F(RecordingTest, RecordsOnlyFieldsThatDifferFromTheDefaultLook) {
  inCopy("this;card")->x = 30;
  inCopy("this;card")->alpha = 0.5f;
  edited("this;card");
  // Only the two fields that differ from the original are written, under the view's relative path.
  EXPECT_EQ(state->overrides, Value::dictOf({{"this;card", Value::dictOf({{"x", 30}, {"alpha", 0.5}})}}));

  // Moved back: x leaves the entry; then alpha back too: no entry at all.
  inCopy("this;card")->x = 0;
  edited("this;card");
  EXPECT_EQ(state->overrides, Value::dictOf({{"this;card", Value::dictOf({{"alpha", 0.5}})}}));
  inCopy("this;card")->alpha = 1;
  edited("this;card");
  // Once no field differs the entry goes, leaving an empty dictionary rather than null.
  EXPECT_EQ(state->overrides, Value(Value::Dictionary{}));
}

TEST_F(RecordingTest, ModelValuesAreRecordedAsCopies) {
  inCopy("this;card;title")->constraints = pinnedTop(8);
  edited("this;card;title");
  const Value recorded = state->overrides["this;card;title"]["constraints"];
  ASSERT_TRUE(recorded.as<TDModelViewConstraints>());
  // The recorded constraints are a separate object equal to the view's, so later edits to the view
  // can't change the state.
  EXPECT_NE(recorded.as<TDModelViewConstraints>(), inCopy("this;card;title")->constraints);
  EXPECT_TRUE(recorded.as<TDModelViewConstraints>()->isEqual(*pinnedTop(8)));
}

TEST_F(RecordingTest, TheComponentKeepsNoEntryButItsResizeRecordsItsChildren) {
  copy->x = 50;
  edited("this");
  // Moving the component itself records nothing, and no "this" entry is made.
  EXPECT_EQ(state->overrides, Value(Value::Dictionary{}));

  inCopy("this;card")->y = 12;  // not recorded yet
  copy->width = 320;
  // Resizing the component makes recording go down to its children, which picks up card's y that
  // was never recorded on its own.
  edited("this");
  EXPECT_EQ(state->overrides, Value::dictOf({{"this;card", Value::dictOf({{"y", 12}})}}));
}

TEST_F(RecordingTest, IncrementalRecordingDescendsOnlyWhenTheSizeChanged) {
  inCopy("this;card;icon")->rotation = 45;
  edited("this;card;icon");
  inCopy("this;card;icon")->rotation = 90;  // an edit not yet recorded

  inCopy("this;card")->alpha = 0.25f;
  edited("this;card");
  // card's size did not change, so its children are not revisited and icon keeps its earlier
  // recording of 45.
  EXPECT_EQ(state->overrides["this;card;icon"], Value::dictOf({{"rotation", 45}}));

  inCopy("this;card")->width = 200;
  edited("this;card");
  // card's width changed, so recording went down to icon and caught its unrecorded rotation of 90.
  EXPECT_EQ(state->overrides["this;card;icon"], Value::dictOf({{"rotation", 90}}));
  EXPECT_EQ(state->overrides["this;card"], Value::dictOf({{"alpha", 0.25}, {"width", 200}}));
}

TEST_F(RecordingTest, AFullRunVisitsTheWholeSubtree) {
  inCopy("this;card")->y = 5;
  inCopy("this;card;title")->scale = 2;
  Value res = Value::dictOf({{"this;card;icon", Value::dictOf({{"x", 1}})}});  // stale: icon is at its default
  // Passing false with "this" compares the whole subtree into res; icon's stale entry is removed
  // because icon now matches its default.
  state->recordChangesetOfModel(original, copy, "this", res, false);
  EXPECT_EQ(res, Value::dictOf({{"this;card", Value::dictOf({{"y", 5}})},
                                {"this;card;title", Value::dictOf({{"scale", 2}})}}));
}

TEST_F(RecordingTest, AnEditedViewWithoutATwinChangesNothing) {
  // "extra" exists only in the copy, so there is no twin in the original to compare against.
  copy->subviews.push_back(makeView("extra"));
  live = TestLiveElement::showTree(copy);
  inCopy("this;extra")->x = 3;
  edited("this;extra");
  // Not even an empty dictionary is written: the overrides stay null.
  EXPECT_TRUE(state->overrides.isNull());
}

// ---- reversing and re-keying ----

TEST_F(ViewStateTest, ReversedOverridesAreTheCurrentValuesToReturnTo) {
  auto component = makeComponent();
  component->modelWithRelativePath("this;card")->alpha = 0.5f;
  auto state = stateNamed("open", Value::dictOf({{"this;card", Value::dictOf({{"x", 10}, {"alpha", 0.5}})},
                                                 {"this;card;title", Value::dictOf({{"y", 0}})},
                                                 {"this;gone", Value::dictOf({{"x", 1}})}}));
  // Each entry is mapped to the component's current values for the overridden fields. card's x 10
  // reverses to 0; its alpha already equals the override, so it is left out. title's y is 0
  // already, so its entry stays but is empty. "this;gone" names no view and is dropped.
  EXPECT_EQ(state->reversedOverridesWithModel(component),
            Value::dictOf({{"this;card", Value::dictOf({{"x", 0}})}, {"this;card;title", Value::Dictionary{}}}));
}

TEST_F(ViewStateTest, RefactorPathRekeysThePathAndThePathsBelowIt) {
  const Value a = Value::dictOf({{"x", 1}}), b = Value::dictOf({{"y", 2}}), c = Value::dictOf({{"alpha", 0}});
  struct Case {
    const char* name;
    Value before;
    const char* from;
    const char* to;
    bool answer;
    Value after;
  };
  const Case cases[] = {
      {"prefix and below; a sibling sharing the characters stays",
       Value::dictOf({{"this;a", a}, {"this;a;b", b}, {"this;ab", c}}), "this;a", "this;c", true,
       Value::dictOf({{"this;c", a}, {"this;c;b", b}, {"this;ab", c}})},
      {"nothing named", Value::dictOf({{"this;a", a}}), "this;z", "this;y", true, Value::dictOf({{"this;a", a}})},
      {"the new key is taken: refused, nothing lost", Value::dictOf({{"this;a", a}, {"this;a;b", b}, {"this;c", c}}),
       "this;a", "this;c", false, Value::dictOf({{"this;a", a}, {"this;a;b", b}, {"this;c", c}})},
      {"renamed below itself", Value::dictOf({{"this;a", a}, {"this;a;b", b}}), "this;a", "this;a;b", true,
       Value::dictOf({{"this;a;b", a}, {"this;a;b;b", b}})},
  };
  for (const auto& test : cases) {
    auto state = stateNamed("s", test.before);
    EXPECT_EQ(state->refactorPath(test.from, test.to), test.answer) << test.name;
    EXPECT_EQ(state->overrides, test.after) << test.name;
  }
}

// ---- the component's states ----

TEST_F(ViewStateTest, StatesAreFoundByExactName) {
  auto component = makeComponent();
  component->states = {stateNamed("Open"), stateNamed("open")};
  // Matching is exact and case-sensitive: "open" finds the second state, "OPEN" finds none.
  EXPECT_EQ(component->stateNamed("open"), (*component->states)[1]);
  EXPECT_EQ(component->stateNamed("OPEN"), nullptr);
  EXPECT_EQ(component->stateNamed(""), nullptr);
  EXPECT_EQ(component->stateNamed(std::nullopt), nullptr);
  component->defaultStateName = "Open";
  // The default state is looked up by defaultStateName with the same exact match.
  EXPECT_EQ(component->defaultState(), (*component->states)[0]);
}

// A number is always added, even when the base is free, and the lowest unused one from 1 wins:
// with state1 and state3 taken, the answer is state2. Without a base, "keyframe" is used.
TEST_F(ViewStateTest, UniqueStateNamesAreNumberedAndCaseSensitive) {
  struct Case {
    std::vector<std::string> existing;
    std::optional<std::string> base;
    const char* expected;
  };
  const Case cases[] = {
      {{"keyframe1", "keyframe2"}, std::nullopt, "keyframe3"},
      {{}, "state", "state1"},
      {{"state"}, "state", "state1"},
      {{"State1"}, "state", "state1"},
      {{"state1", "state3"}, "state", "state2"},
  };
  for (const auto& test : cases) {
    auto component = makeComponent();
    component->states.emplace();
    for (const auto& name : test.existing) component->states->push_back(stateNamed(name));
    EXPECT_EQ(component->generateUniqueStateName(test.base), test.expected) << test.base.value_or("(none)");
  }
}

TEST_F(ViewStateTest, AddingAStatePostsTheUpdateThenStateAdded) {
  auto component = makeComponent();
  std::vector<std::string> posted;
  // Records the name of each notification the component posts while the two states are added.
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      "", component, [&](const ns::Notification& n) { posted.push_back(n.name); });
  auto first = component->addStateWithSuggestedName(std::nullopt);
  auto second = component->addStateWithSuggestedName("hover");
  ns::NotificationCenter::defaultCenter().removeObserver(token);

  EXPECT_EQ(first->name, "keyframe1");
  // The suggested name gets a number like any base, and the new state has no overrides yet.
  EXPECT_EQ(second->name, "hover1");
  EXPECT_TRUE(second->overrides.isNull());
  ASSERT_TRUE(component->states);
  EXPECT_EQ(*component->states, (std::vector<TDModelViewStatePtr>{first, second}));
  // Each add posts the model-updated notification before the state-added one.
  EXPECT_EQ(posted, (std::vector<std::string>{kModelUpdatedNotification, kTimelineStateAdded,
                                              kModelUpdatedNotification, kTimelineStateAdded}));
}

TEST_F(ViewStateTest, ApplyingAStateWritesItsOverridesInPlace) {
  auto component = makeComponent();
  auto constraints = pinnedTop(4);
  // "this" targets the component itself, a key in the old '.' form is still applied, and an
  // unknown field or a path to a missing view does not stop the others.
  component->applyModelState(
      stateNamed("open", Value::dictOf({{"this", Value::dictOf({{"width", 300}})},
                                        {"this;card", Value::dictOf({{"constraints", constraints}})},
                                        {"this.card.title", Value::dictOf({{"alpha", 0}, {"noSuchField", 1}})},
                                        {"this;gone", Value::dictOf({{"x", 9}})}})));
  EXPECT_EQ(component->width, 300);
  auto card = component->modelWithRelativePath("this;card");
  ASSERT_TRUE(card->constraints);
  // Model values are copied in, so editing the card's constraints cannot change the state.
  EXPECT_NE(card->constraints, constraints);  // a copy, not shared with the state
  EXPECT_TRUE(card->constraints->isEqual(*constraints));
  EXPECT_EQ(component->modelWithRelativePath("this;card;title")->alpha, 0);
  // The state's values are written as plain edits, so clearing overrides afterwards would not undo
  // them.
  EXPECT_FALSE(component->hasOverrides());  // nothing recorded what was replaced
}

TEST_F(ViewStateTest, ClearingOverridesRecursiveRestoresEveryView) {
  auto component = makeComponent();
  auto title = component->modelWithRelativePath("this;card;title");
  // applyOverrides remembers what it replaced on each view, which is what clearOverridesRecursive
  // restores, walking down through the subviews.
  component->applyOverrides(Value::dictOf({{"x", 5}}));
  title->applyOverrides(Value::dictOf({{"alpha", 0.25}}));
  component->clearOverridesRecursive();
  EXPECT_EQ(component->x, 0);
  EXPECT_EQ(title->alpha, 1);
  EXPECT_FALSE(title->hasOverrides());
}

// An animation always ends with a default: none or an unknown name becomes the first state. A
// component keeps a valid name, keeps having none, and falls back to the first state only when the
// name is unknown; with no states at all it ends with none.
TEST_F(ViewStateTest, ValidatingTheDefaultStateName) {
  struct Case {
    const char* type;
    std::vector<std::string> states;
    std::optional<std::string> before;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {"animation", {"one", "two"}, "two", "one"},
      {"component", {"one", "two"}, "two", "two"},
      {"component", {"one", "two"}, "gone", "one"},
      {"component", {"one", "two"}, std::nullopt, std::nullopt},
      {"animation", {"one", "two"}, std::nullopt, "one"},
      {"component", {}, "gone", std::nullopt},
  };
  for (const auto& test : cases) {
    auto component = makeComponent();
    component->timelineType = test.type;
    component->states.emplace();
    for (const auto& name : test.states) component->states->push_back(stateNamed(name));
    component->defaultStateName = test.before;
    component->validateDefaultStateName();
    EXPECT_EQ(component->defaultStateName, test.after) << test.type << " " << test.before.value_or("(none)");
  }
}

TEST_F(ViewStateTest, RenamingAStateFollowsEveryReferenceToIt) {
  auto component = makeComponent();
  component->states = {stateNamed("keyframe1"), stateNamed("other")};
  component->defaultStateName = "keyframe1";
  auto from = TDModel::create<TDModelActionScriptAnimation>();
  from->originStateName = "keyframe1";
  from->targetStateName = "other";
  auto to = TDModel::create<TDModelActionScriptAnimation>();
  to->originStateName = "other";
  to->targetStateName = "keyframe1";
  auto link = TDModel::create<TDModelActionPresentScreen>();
  link->originStateName = "keyframe1";
  component->actions = {from, to, link};

  // The rename reaches the state itself, origin and target names of script animations, the origin
  // of a present-screen action, and the default state name; names of other states stay.
  component->refactorStateNameFrom("keyframe1", "state1");
  EXPECT_EQ((*component->states)[0]->name, "state1");
  EXPECT_EQ((*component->states)[1]->name, "other");
  EXPECT_EQ(from->originStateName, "state1");
  EXPECT_EQ(from->targetStateName, "other");
  EXPECT_EQ(to->targetStateName, "state1");
  EXPECT_EQ(link->originStateName, "state1");
  EXPECT_EQ(component->defaultStateName, "state1");
}

TEST_F(ViewStateTest, NestedComponentsListParentsBeforeDescendantsWithoutTheReceiver) {
  auto grandchild = makeView("grandchild");
  grandchild->timelineType = "animation";
  auto child = makeView("child", {makeView("plain", {grandchild})});
  child->timelineType = "component";
  auto sibling = makeView("sibling");
  sibling->timelineType = "component";
  auto component = makeView("component", {child, sibling});
  component->timelineType = "component";
  // Listed depth first, each parent before its descendants, searching through plain views like
  // "plain"; animation views count too, and the receiver is not included.
  EXPECT_EQ(component->nestedComponents(), (std::vector<TDModelViewPtr>{child, grandchild, sibling}));
  EXPECT_TRUE(makeComponent()->nestedComponents().empty());
}

}  // namespace
}  // namespace zelto::test
