// Actions and event listeners: defaults, field lists and dictionaries of
// every action kind, linked screens, adding and finding listeners, listener
// equality, the legacy target delimiter and path rewrites.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "plugin/model/decoder.h"
#include "plugin/model/timeline.h"

namespace zelto {
namespace {

using Names = std::vector<std::string>;

// Fields every action class starts with, in this order; each subclass appends its own after them,
// as actionFieldsWith builds.
const Names kActionFields = {"modelID", "variableID", "md5", "trigger", "delayFromTrigger",
                             "name",    "listeners",  "originStateName"};

Names actionFieldsWith(const Names& own) {
  Names out = kActionFields;
  out.insert(out.end(), own.begin(), own.end());
  return out;
}

// Only the key set is compared, so the values and order of the encoded dictionary don't matter.
std::set<std::string> keysOf(const rt::Value& d) {
  std::set<std::string> out;
  for (const auto& [k, v] : d.dict()) out.insert(k);
  return out;
}

// Builds the listener through setTarget, so a target written with '.' is stored rewritten; timerMS
// defaults to 0.
std::shared_ptr<TDModelEventListener> listener(std::optional<std::string> event, std::optional<std::string> target,
                                               double timerMS = 0) {
  auto out = TDModel::create<TDModelEventListener>();
  out->event = std::move(event);
  out->setTarget(std::move(target));
  out->timerMS = timerMS;
  return out;
}

class ActionTest : public ::testing::Test {
 protected:
  // Installs the decoder's shared instance as the model mapping before each test.
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// ---- classes ----

TEST_F(ActionTest, EachActionKindHasItsFieldsPrefixAndDisplayName) {
  struct Case {
    const ModelClass& cls;
    Names fields;
    std::string prefix, prettyName;
  };
  const Case cases[] = {
      {TDModelAction::modelClass(), kActionFields, "Action", "Action"},
      {TDModelActionPresentScreen::modelClass(),
       actionFieldsWith({"customURL", "customURLOpenIn", "screenId", "animation", "anchorTargetId", "presentationType",
                         "customAnimationId", "isOverlay", "webAnimation"}),
       "OpenScreen", "Open"},
      {TDModelActionDismissScreen::modelClass(), actionFieldsWith({"type", "isOverlay"}), "CloseScreen", "Close"},
      {TDModelActionSelectTab::modelClass(), actionFieldsWith({"tabIndex"}), "SelectTab", "Select Tab"},
      {TDModelActionCallAction::modelClass(), actionFieldsWith({"actionRefs"}), "LaunchAction", "Play Animation"},
      {TDModelSubmitAction::modelClass(),
       actionFieldsWith({"email", "spreadsheet", "successScreenID", "failureScreenID"}), "Action", "Action"},
      {TDModelActionScriptAnimation::modelClass(), actionFieldsWith({"timelines", "targetStateName"}), "Transition",
       "Transition"},
  };
  // SubmitAction shares the base Action prefix and name, and the CallAction kind shows as Play
  // Animation.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls.name());
    EXPECT_EQ(c.cls.fieldNames(), c.fields);
    EXPECT_EQ(c.cls.beautyIDPrefix(), c.prefix);
    EXPECT_EQ(TDModelAction::prettyName(c.cls), c.prettyName);
    ModelPtr action = c.cls.make();
    // rfind from position 0 is a starts-with check: it returns 0 only when modelID begins with the
    // prefix and an underscore, such as OpenScreen_.
    EXPECT_EQ(action->modelID.rfind(c.prefix + "_", 0), 0u);
    // Every kind starts named untitled with trigger 0.
    EXPECT_EQ(action->valueForKey("name"), rt::Value("untitled"));
    EXPECT_EQ(action->valueForKey("trigger"), rt::Value(0));
  }
}

TEST_F(ActionTest, ReferencesAndListenersTakeTheirPrefixFromTheirNames) {
  EXPECT_EQ(TDModelActionReference::modelClass().fieldNames(),
            (Names{"modelID", "variableID", "md5", "viewModelPath", "actionName"}));
  EXPECT_EQ(TDModelActionReference::modelClass().beautyIDPrefix(), "actionReference");
  EXPECT_EQ(TDModelEventListener::modelClass().fieldNames(),
            (Names{"modelID", "variableID", "md5", "event", "target", "timerMS", "animationName"}));
  // Unlike the action prefixes, these two begin in lower case.
  EXPECT_EQ(TDModelEventListener::modelClass().beautyIDPrefix(), "eventListener");
  auto reference = TDModel::create<TDModelActionReference>();
  // A new reference holds empty strings, not absent values.
  EXPECT_EQ(reference->viewModelPath, "");
  EXPECT_EQ(reference->actionName, "");
}

TEST_F(ActionTest, NewPresentScreenActionHasItsDefaultsAndEncodesOnlyPresentValues) {
  auto action = TDModel::create<TDModelActionPresentScreen>();
  EXPECT_EQ(action->trigger, 0);
  EXPECT_EQ(action->name, "untitled");
  EXPECT_EQ(action->screenId, "");
  EXPECT_EQ(action->customAnimationId, "");
  EXPECT_EQ(action->presentationType, 0);
  EXPECT_EQ(action->animation, 0);
  EXPECT_FALSE(action->isOverlay);
  // Unset fields such as listeners, customURL, originStateName, variableID and md5 are left out.
  // Defaults such as the empty screenId and a false isOverlay are still written, along with
  // model_version and model_class.
  EXPECT_EQ(keysOf(action->toDictionary()),
            (std::set<std::string>{"model_version", "model_class", "modelID", "trigger", "delayFromTrigger", "name",
                                   "screenId", "animation", "presentationType", "customAnimationId", "isOverlay"}));
  // An empty screenId still counts: the list holds one empty string.
  EXPECT_EQ(action->linkedScreenIDs(), (Names{""}));
}

TEST_F(ActionTest, TriggerCodesHaveTitlesFromZeroToTwelveOnly) {
  const std::pair<int, std::optional<std::string>> cases[] = {
      {0, "Never"},      {1, "Appears"},      {2, "Appeared"},  {3, "Disappear"},    {4, "Tap"},
      {5, "Double-Tap"}, {6, "Long-Tap"},     {7, "Pinch"},     {8, "Rotate"},       {9, "Swipe-Left"},
      {10, "Swipe-Right"}, {11, "Swipe-Up"}, {12, "Swipe-Down"}, {13, std::nullopt}, {-1, std::nullopt}};
  // Codes 0 to 12 have titles; anything outside, such as 13 or -1, has none.
  for (const auto& [code, title] : cases) EXPECT_EQ(TDModelAction::triggerTitle(code), title) << code;
}

TEST_F(ActionTest, LinkedScreenIDsByKind) {
  auto submit = [](std::optional<std::string> success, std::optional<std::string> failure) {
    auto action = TDModel::create<TDModelSubmitAction>();
    action->successScreenID = std::move(success);
    action->failureScreenID = std::move(failure);
    return action;
  };
  auto present = TDModel::create<TDModelActionPresentScreen>();
  present->screenId = "artboard-7";
  // A submit action lists the success ID and then the failure ID, skipping absent ones, and gives
  // an empty list when both are absent. Kinds with no screen link give nullopt, not an empty list.
  const std::pair<std::shared_ptr<TDModelAction>, std::optional<Names>> cases[] = {
      {present, Names{"artboard-7"}},
      {submit("ok", "fail"), Names{"ok", "fail"}},
      {submit(std::nullopt, "fail"), Names{"fail"}},
      {submit("ok", std::nullopt), Names{"ok"}},
      {submit(std::nullopt, std::nullopt), Names{}},
      {TDModel::create<TDModelAction>(), std::nullopt},
      {TDModel::create<TDModelActionDismissScreen>(), std::nullopt},
      {TDModel::create<TDModelActionSelectTab>(), std::nullopt},
      {TDModel::create<TDModelActionCallAction>(), std::nullopt},
      {TDModel::create<TDModelActionScriptAnimation>(), std::nullopt},
  };
  for (const auto& [action, ids] : cases) EXPECT_EQ(action->linkedScreenIDs(), ids) << action->model().name();
}

TEST_F(ActionTest, DismissAnimationLivesInMemoryOnly) {
  auto action = TDModel::create<TDModelActionDismissScreen>();
  action->animation = 3;
  action->customAnimationId = "slide";
  action->isOverlay = true;
  EXPECT_EQ(action->animation, 3);
  // The copy keeps isOverlay but comes back with animation 0 and no customAnimationId, and neither
  // key is in the dictionary, so both values live only on the original object.
  auto copy = action->copyAs<TDModelActionDismissScreen>();
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->isOverlay);
  EXPECT_EQ(copy->animation, 0);
  EXPECT_FALSE(copy->customAnimationId);
  EXPECT_FALSE(action->toDictionary().contains("animation"));
  EXPECT_FALSE(action->toDictionary().contains("customAnimationId"));
}

TEST_F(ActionTest, ActionsCodeTheirNestedModelsAndCopiesKeepTheirIDs) {
  auto action = TDModel::create<TDModelActionPresentScreen>();
  action->webAnimation = TDModel::create<TDModelAnimationWeb>();
  action->webAnimation->fromCSS = "opacity: 0";
  action->addListenerWithTarget("this;button", "click");
  auto copy = action->copyAs<TDModelActionPresentScreen>();
  ASSERT_TRUE(copy && copy->webAnimation && copy->listeners);
  EXPECT_EQ(copy->modelID, action->modelID);
  EXPECT_TRUE(copy->isEqual(*action));
  EXPECT_EQ(copy->webAnimation->fromCSS, "opacity: 0");
  ASSERT_EQ(copy->listeners->size(), 1u);
  EXPECT_EQ(copy->listeners->front()->target(), "this;button");
  // The copy keeps the modelID and compares equal, yet its listener is a separate object, so
  // nested models are copied and not shared.
  EXPECT_NE(copy->listeners->front(), action->listeners->front());

  auto call = TDModel::create<TDModelActionCallAction>();
  auto reference = TDModel::create<TDModelActionReference>();
  reference->viewModelPath = "this;card";
  reference->actionName = "open";
  call->actionRefs = {reference};
  // The decoder picks the class from the model_class key that toDictionary writes.
  auto decoded = std::dynamic_pointer_cast<TDModelActionCallAction>(
      TDModelDecoder::modelObjectFromDictionary(call->toDictionary()));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->actionRefs.size(), 1u);
  EXPECT_EQ(decoded->actionRefs[0]->viewModelPath, "this;card");
  EXPECT_EQ(decoded->actionRefs[0]->actionName, "open");
}

// ---- listeners on an action ----

TEST_F(ActionTest, AddingTheSameTargetAndEventTwiceKeepsOneListener) {
  auto action = TDModel::create<TDModelAction>();
  auto first = action->addListenerWithTarget("this;button", "click");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->event, "click");
  EXPECT_EQ(first->target(), "this;button");
  // this.button is rewritten to this;button before the duplicate check, so the pair is already
  // taken and nullptr comes back.
  EXPECT_EQ(action->addListenerWithTarget("this.button", "click"), nullptr);  // legacy form of the same target
  EXPECT_TRUE(action->addListenerWithTarget("this;button", "mouseenter"));
  EXPECT_TRUE(action->addListenerWithTarget("this", "click"));
  ASSERT_TRUE(action->listeners);
  EXPECT_EQ(action->listeners->size(), 3u);
  // New listeners are appended, so the first one stays at the front.
  EXPECT_EQ(action->listeners->front(), first);
}

TEST_F(ActionTest, ListenersWithoutTargetAreAlwaysAdded) {
  auto action = TDModel::create<TDModelAction>();
  auto a = action->addListenerWithTimer(500);
  auto b = action->addListenerWithTimer(500);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->event, "timer");
  EXPECT_EQ(a->timerMS, 500);
  EXPECT_FALSE(a->target());
  // No duplicate check applies without a target: two 500 ms timers and two untargeted timer
  // listeners give four.
  EXPECT_TRUE(action->addListenerWithTarget(std::nullopt, "timer"));
  EXPECT_TRUE(action->addListenerWithTarget(std::nullopt, "timer"));
  EXPECT_EQ(action->listeners->size(), 4u);
}

TEST_F(ActionTest, ListenerWithEventFindsTheFirstInListOrder) {
  auto action = TDModel::create<TDModelAction>();
  // Before anything is added the list is absent, and the lookup returns null instead of failing.
  EXPECT_EQ(action->listenerWithEvent("click"), nullptr);  // no list at all
  auto hover = action->addListenerWithTarget("this;a", "mouseenter");
  auto click = action->addListenerWithTarget("this;a", "click");
  action->addListenerWithTarget("this;b", "click");
  // Two listeners share click; the one on this;a was added first, so it is returned.
  EXPECT_EQ(action->listenerWithEvent("click"), click);
  EXPECT_EQ(action->listenerWithEvent("mouseenter"), hover);
  EXPECT_EQ(action->listenerWithEvent("timer"), nullptr);
}

// ---- one listener ----

TEST_F(ActionTest, ListenerEquality) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::shared_ptr<TDModelEventListener> a, b;
    bool equal;
  };
  auto named = [](std::shared_ptr<TDModelEventListener> l, std::string animationName) {
    l->animationName = std::move(animationName);
    return l;
  };
  // Equality compares event, target and timerMS. It ignores modelID and animationName, and 0
  // matches -0.0. A missing target, a missing event or a NaN timer makes otherwise identical
  // listeners unequal.
  const Case cases[] = {
      {listener("click", "this;a"), listener("click", "this;a"), true},  // different modelIDs
      {named(listener("animationend", "this"), "one"), named(listener("animationend", "this"), "two"), true},
      {listener("click", "this;a", 0), listener("click", "this;a", -0.0), true},
      {listener("click", "this;a"), listener("click", "this;b"), false},
      {listener("click", "this;a"), listener("mouseenter", "this;a"), false},
      {listener("timer", "this", 100), listener("timer", "this", 200), false},
      {listener("timer", std::nullopt, 100), listener("timer", std::nullopt, 100), false},  // no target
      {listener(std::nullopt, "this"), listener(std::nullopt, "this"), false},              // no event
      {listener("click", "this;a", nan), listener("click", "this;a", nan), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a->toDictionary() << c.b->toDictionary());
    EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
    // Checked in both directions, so equality must be symmetric.
    EXPECT_EQ(c.b->isEqual(*c.a), c.equal);
    if (c.equal) {
      // Equal listeners must hash alike; the hashes of unequal ones are not compared.
      EXPECT_EQ(c.a->hash(), c.b->hash());
    }
    EXPECT_TRUE(c.a->isEqual(*c.a));  // even without a target, or with a NaN timer
  }
  // A listener never equals a model of another class.
  EXPECT_FALSE(listener("click", "this")->isEqual(*TDModel::create<TDModelAction>()));
}

TEST_F(ActionTest, TargetsNeverHoldTheLegacyDelimiter) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"this.a.b", "this;a;b"}, {"this;a", "this;a"}, {"", ""}, {std::nullopt, std::nullopt}, {"this", "this"}};
  for (const auto& [given, stored] : cases) {
    EXPECT_EQ(listener("click", given)->target(), stored);
    // Decoding goes through the same setter.
    rt::Value d = rt::Value::dictOf({{"model_class", "TDModelEventListener"}, {"event", "click"}});
    // The key is left out when given is absent, covering the decoding of a missing target.
    if (given) d.set("target", *given);
    auto decoded = std::dynamic_pointer_cast<TDModelEventListener>(TDModelDecoder::modelObjectFromDictionary(d));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->target(), stored);
  }
}

TEST_F(ActionTest, PrettyEventNames) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"click", "Click"},          {"mouseenter", "Mouse enter"}, {"mouseleave", "Mouse leave"},
      {"timer", "Timer"},          {"animationend", std::nullopt}, {"Click", std::nullopt},
      {std::nullopt, std::nullopt}};
  // Only the four lower-case event names have pretty forms. Matching is case-sensitive, so Click
  // has none, and animationend has none either.
  for (const auto& [event, pretty] : cases) EXPECT_EQ(listener(event, "this")->prettyEventName(), pretty);
}

TEST_F(ActionTest, RefactorPathRewritesTargetsAtOrBelowTheOldPath) {
  struct Case {
    std::optional<std::string> target;
    std::string from, to;
    std::optional<std::string> expected;
  };
  // A target is rewritten only when it equals the old path or continues it after a ';'. So
  // this;a;c becomes this;b;c, but this;ab is kept, since ab is a different segment; a;b;x under
  // a;b becomes this;a;c;x, so the new path may be longer.
  const Case cases[] = {
      {"this;a;c", "this;a", "this;b", "this;b;c"}, {"this;a", "this;a", "this;b", "this;b"},
      {"this;ab", "this;a", "this;b", "this;ab"},   {"this", "this;a", "this;b", "this"},
      {"a;b", "a;b", "this;a;c", "this;a;c"},       {"a;b;x", "a;b", "this;a;c", "this;a;c;x"},
      {"a;bc", "a;b", "this;a;c", "a;bc"},          {std::nullopt, "this;a", "this;b", std::nullopt},
  };
  for (const auto& c : cases) {
    auto l = listener("click", c.target);
    l->refactorPath(c.from, c.to);
    EXPECT_EQ(l->target(), c.expected) << c.target.value_or("(none)");
  }
  // An action passes the rewrite to every listener.
  auto action = TDModel::create<TDModelActionSelectTab>();
  action->addListenerWithTarget("this;a;c", "click");
  action->addListenerWithTarget("this;ab", "click");
  // The action hands the rewrite to each listener, and each one applies the same segment rule.
  action->refactorPath("this;a", "this;b");
  EXPECT_EQ((*action->listeners)[0]->target(), "this;b;c");
  EXPECT_EQ((*action->listeners)[1]->target(), "this;ab");
}

// ---- relative paths held by actions ----

TEST_F(ActionTest, CallActionsRewriteTheirReferencesOtherActionsHoldNoPaths) {
  auto call = TDModel::create<TDModelActionCallAction>();
  auto reference = [](std::string path) {
    auto r = TDModel::create<TDModelActionReference>();
    r->viewModelPath = std::move(path);
    return r;
  };
  call->actionRefs = {reference("this;title"), reference("this;other")};
  call->addListenerWithTarget("this;title", "click");
  auto rename = [](const std::string& p) { return p == "this;title" ? std::string("this;heading") : p; };
  // Returns true when a path changed: the first reference's this;title becomes this;heading, and
  // the second reference is kept.
  EXPECT_TRUE(call->updateRelativePathsWithBlock(rename));
  EXPECT_EQ(call->actionRefs[0]->viewModelPath, "this;heading");
  EXPECT_EQ(call->actionRefs[1]->viewModelPath, "this;other");
  EXPECT_EQ(call->listeners->front()->target(), "this;title");  // listener targets are not among its paths
  // A second pass finds nothing to rename and returns false.
  EXPECT_FALSE(call->updateRelativePathsWithBlock(rename));

  auto present = TDModel::create<TDModelActionPresentScreen>();
  present->addListenerWithTarget("this;title", "click");
  // A present-screen action has no paths of its own, so the rename returns false and leaves its
  // listener target alone.
  EXPECT_FALSE(present->updateRelativePathsWithBlock(rename));
  EXPECT_EQ(present->listeners->front()->target(), "this;title");
}

}  // namespace
}  // namespace zelto
