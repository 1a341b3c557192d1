// The view model: fields, defaults, field lists, copies on set, subview
// order, notifications and variable IDs.
#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "plugin/model/decoder.h"
#include "tests/plugin/model/view_test_doubles.h"

namespace zelto::test {
namespace {

using Names = std::vector<std::string>;

// Fixture that installs the shared decoder as the model mapping before each test.
class ViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

std::vector<std::string> idsOf(const std::vector<TDModelViewPtr>& views) {
  std::vector<std::string> out;
  for (const auto& v : views) out.push_back(v->variableID.value_or("<none>"));
  return out;
}

TEST_F(ViewModelTest, FieldListIsTheBaseListThenTheViewsFortyThreeInOrder) {
  const Names expected = {"modelID", "variableID", "md5", "x", "y", "width", "height", "color", "borderColor",
                          "borderWidth", "borderPosition", "alpha", "rotation", "scale", "hidden", "cornersRadius",
                          "subviews", "actions", "constraints", "viewName", "userChangedViewName", "defaultData",
                          "relatedDataField", "userChangedVarId", "locked", "thumbLocalPath", "thumbURLString",
                          "sketchData", "frameAsArray", "breakpoints", "maskToBounds", "isAnchorTarget", "isForm",
                          "hover", "enterAnimation", "widgetSnippet", "isFixedPosition", "loadOnScroll", "states",
                          "isGroup", "exportSettings", "timelineType", "videoURL", "defaultStateName", "padding",
                          "originalFrame"};
  // The first three names are the base model's fields; the remaining 43 belong to the view, and
  // their exact order is checked.
  EXPECT_EQ(TDModelView::modelClass().fieldNames(), expected);
  EXPECT_EQ(TDModelView::modelClass().beautyIDPrefix(), "View");
  // rotationX and rotationY are affected by states but are not in the field list; the rotation
  // test shows that they are never persisted.
  EXPECT_EQ(TDModel::create<TDModelView>()->stateAffectedFields(),
            (Names{"x", "y", "width", "height", "alpha", "rotation", "rotationX", "rotationY", "scale",
                   "cornersRadius", "constraints"}));
}

TEST_F(ViewModelTest, NewViewHasItsDefaults) {
  auto view = TDModel::create<TDModelView>();
  EXPECT_EQ(view->width, 100);
  EXPECT_EQ(view->height, 100);
  EXPECT_EQ(view->scale, 1);
  EXPECT_EQ(view->alpha, 1);
  EXPECT_TRUE(view->subviews.empty());
  EXPECT_TRUE(view->actions.empty());
  EXPECT_EQ(view->viewName, "View");
  EXPECT_FALSE(view->variableID);
  EXPECT_EQ(view->modelID.rfind("View_", 0), 0u);
  EXPECT_TRUE(view->color->isEqual(*TDModelColor::clearColor()));
  EXPECT_TRUE(view->borderColor->isEqual(*TDModelColor::colorWithRed(0, 0, 0, 0)));
  EXPECT_FALSE(view->states);
  EXPECT_FALSE(view->isGroup);
  EXPECT_FALSE(view->constraints);
  // Arrays are written even when empty; absent values are not.
  const rt::Value dictionary = view->toDictionary();
  EXPECT_EQ(dictionary["subviews"], rt::Value::arrayOf());
  EXPECT_FALSE(dictionary.contains("states"));
}

TEST_F(ViewModelTest, LightFieldsOmitConstraintsOnlyWhenNoneIsEnabled) {
  auto view = TDModel::create<TDModelView>();
  auto contains = [&] {
    Names light = view->lightFieldNames();
    return std::find(light.begin(), light.end(), "constraints") != light.end();
  };
  EXPECT_TRUE(contains());  // absent: nothing to omit, and nothing written
  // A cleared set has no enabled constraint, so it drops out of both the light field list and the
  // dictionary.
  view->clearConstraints();
  EXPECT_FALSE(contains());
  EXPECT_FALSE(view->toDictionary().contains("constraints"));
  // Enabling a single constraint brings the set back into both.
  view->constraints->left->enabled = true;
  EXPECT_TRUE(contains());
  EXPECT_TRUE(view->toDictionary().contains("constraints"));
}

TEST_F(ViewModelTest, DecodedTreeKeepsItsFieldsAndCopiesHoverAndEntranceAnimation) {
  auto child = makeView("title");
  child->borderPosition = "center";
  child->isGroup = true;
  auto state = TDModel::create<TDModelViewState>();
  auto view = makeView("card", {child});
  view->states = std::vector<std::shared_ptr<TDModelViewState>>{state};
  view->breakpoints = rt::Value::dictOf({{"768", rt::Value::dictOf({{"hidden", true}})}});
  auto decoded = std::dynamic_pointer_cast<TDModelView>(TDModelDecoder::modelObjectFromDictionary(view->toDictionary()));
  ASSERT_TRUE(decoded);
  // Re-encoding the decoded tree gives the same dictionary, with states and breakpoints included.
  EXPECT_EQ(decoded->toDictionary(), view->toDictionary());
  ASSERT_EQ(decoded->subviews.size(), 1u);
  EXPECT_EQ(decoded->subviews[0]->borderPosition, "center");
  EXPECT_EQ(decoded->subviews[0]->isGroup, true);

  auto hover = TDModel::create<TDModelHover>();
  auto entrance = TDModel::create<TDModelAnimationWeb>();
  // Setting these keys stores a copy: it is equal to the argument but is not the same object.
  ASSERT_TRUE(view->setValueForKey("hover", hover));
  ASSERT_TRUE(view->setValueForKey("enterAnimation", entrance));
  EXPECT_NE(view->hover, hover);
  EXPECT_TRUE(view->hover->isEqual(*hover));
  EXPECT_NE(view->enterAnimation, entrance);
  EXPECT_TRUE(view->enterAnimation->isEqual(*entrance));
  // A value of the wrong model type is refused, and the call returns false.
  EXPECT_FALSE(view->setValueForKey("hover", TDModel::create<TDModelColor>()));
}

TEST_F(ViewModelTest, DescriptionShowsClassAndName) {
  auto view = TDModel::create<TDModelView>();
  view->viewName = "Card";
  const std::string text = view->description();
  // The description opens with a bracketed part, followed by the class and the view name.
  EXPECT_EQ(text.front(), '[');
  EXPECT_NE(text.find("] <TDModelView> Card"), std::string::npos) << text;
}

TEST_F(ViewModelTest, ZOrderChangesMoveWithinTheContainerAndTellItsLiveElement) {
  struct Case {
    std::int32_t delta;
    Names order;
  };
  // The moved view is b, at index 1. A delta of +1 puts it at index 2 and -1 at index 0. Larger
  // deltas, including the int32 extremes, stop at the ends. A delta of 0 leaves the order alone
  // but still tells the live element.
  const Case cases[] = {
      {1, {"a", "c", "b", "d"}},      {-1, {"b", "a", "c", "d"}},         {10000, {"a", "c", "d", "b"}},
      {-10000, {"b", "a", "c", "d"}}, {INT32_MAX, {"a", "c", "d", "b"}}, {INT32_MIN, {"b", "a", "c", "d"}},
      {0, {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    auto container = makeView("box", {makeView("a"), makeView("b"), makeView("c"), makeView("d")});
    auto live = TestLiveElement::showTree(container);
    auto moved = container->subviews[1];
    moved->changeZPositionBy(c.delta, container);
    EXPECT_EQ(idsOf(container->subviews), c.order) << c.delta;
    EXPECT_EQ(live->reordered, std::vector<TDModelViewPtr>{moved});
  }
  // Not in the container, or no container: nothing changes.
  auto container = makeView("box", {makeView("a"), makeView("b")});
  auto live = TestLiveElement::showTree(container);
  // A fresh view that is not a member of the container, so nothing moves.
  makeView("b")->changeZPositionBy(1, container);
  container->subviews[0]->changeZPositionBy(1, nullptr);
  EXPECT_EQ(idsOf(container->subviews), (Names{"a", "b"}));
  EXPECT_TRUE(live->reordered.empty());
}

TEST_F(ViewModelTest, RemoveSubviewRemovesEveryEqualView) {
  auto a = makeView("a");
  // The copy counts as equal to the original, so removing a also removes twin.
  auto twin = std::dynamic_pointer_cast<TDModelView>(a->copy());
  auto container = makeView("box", {a, makeView("b"), twin});
  container->removeSubview(a);
  EXPECT_EQ(idsOf(container->subviews), (Names{"b"}));
}

TEST_F(ViewModelTest, UpdatesReachEveryAncestorThroughTheLiveTree) {
  // A view that counts the updates of its subtree, as a table cell answers them.
  struct Counting : TDModelView {
    int updates = 0;
    void subviewDidUpdate() override {
      ++updates;
      // Calling the base keeps the update moving up to the next ancestor.
      TDModelView::subviewDidUpdate();
    }
  };
  auto top = std::make_shared<Counting>();
  auto middle = std::make_shared<Counting>();
  top->fillDefaultValues();
  middle->fillDefaultValues();
  auto leaf = makeView("leaf");
  middle->subviews = {leaf};
  top->subviews = {middle};
  auto live = TestLiveElement::showTree(top);

  std::vector<ns::Notification> posted;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      "", leaf, [&](const ns::Notification& n) { posted.push_back(n); });
  leaf->postUpdateNotification();
  leaf->postViewDeletedNotification();
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, kModelUpdatedNotification);
  // The update carries a fixed type value in its user info; the deletion carries no user info.
  EXPECT_EQ(posted[0].userInfo["type"], rt::Value(5));
  EXPECT_EQ(posted[1].name, kModelViewDeletedNotification);
  EXPECT_EQ(posted[1].object, leaf);
  EXPECT_TRUE(posted[1].userInfo.isNull());
  // Each ancestor in the live tree is told exactly once.
  EXPECT_EQ(middle->updates, 1);
  EXPECT_EQ(top->updates, 1);
  live.reset();  // shown nowhere: no parent to tell
  leaf->postUpdateNotification();
  EXPECT_EQ(middle->updates, 1);
}

// ---- names ----

TEST_F(ViewModelTest, UniqueNamesAreLegalAndNumberedCaseInsensitively) {
  struct Case {
    const char* what;
    Names siblings;
    Names actionNames;
    std::optional<std::string> suggestion;
    Names forbidden;
    bool label;
    std::string expected;
  };
  // Suggestions are put into camelCase. Taken names are compared without case. With no usable
  // suggestion, the kind's prefix is numbered from 1. Action names and forbidden names count as
  // taken. A leading digit gets an "a" in front.
  const Case cases[] = {
      {"free suggestion kept in legal form", {"title"}, {}, "My Button", {}, false, "myButton"},
      {"taken regardless of case", {"title", "Title1"}, {}, "Title", {}, false, "title2"},
      {"empty suggestion, plain view", {}, {}, "", {}, false, "view1"},
      {"absent suggestion, label", {}, {}, std::nullopt, {}, true, "label1"},
      {"prefix numbering skips taken", {"view1", "VIEW2"}, {}, std::nullopt, {}, false, "view3"},
      {"taken by an action name", {}, {"Submit"}, "submit", {}, false, "submit1"},
      {"forbidden names count as taken", {}, {}, "card", {"card", "card1"}, false, "card2"},
      {"leading digit", {}, {}, "3 columns", {}, false, "a3Columns"},
  };
  for (const auto& c : cases) {
    auto container = makeView("box");
    for (const auto& id : c.siblings) container->subviews.push_back(makeView(id));
    for (const auto& name : c.actionNames) container->actions.push_back(actionNamed(name));
    // A label takes the "label" prefix, while a plain view takes "view".
    TDModelViewPtr view = c.label ? TDModel::create<TestLabel>() : TDModel::create<TDModelView>();
    EXPECT_EQ(container->uniqueNameForVariable(*view, c.suggestion, c.forbidden), c.expected) << c.what;
  }
}

TEST_F(ViewModelTest, LegalNamesAndNameListsOfAContainer) {
  auto container = makeView("box", {makeView("title"), makeView(std::nullopt)});
  container->actions = {actionNamed("Open"), actionNamed("close")};
  // The ID list keeps absent IDs as empty entries.
  EXPECT_EQ(container->allVariableIDs(), (std::vector<std::optional<std::string>>{"title", std::nullopt}));
  EXPECT_EQ(container->allActionNames(), (Names{"Open", "close"}));
  // Legality compares against both variable IDs and action names, ignoring case.
  EXPECT_FALSE(container->isLegalVariableOrActionName("TITLE"));
  EXPECT_FALSE(container->isLegalVariableOrActionName("open"));
  EXPECT_TRUE(container->isLegalVariableOrActionName("titles"));
  EXPECT_TRUE(container->isLegalVariableOrActionName("not a name!"));  // characters are not checked
  // Looking up an action by name is case-sensitive.
  EXPECT_EQ(container->actionWithName("close"), container->actions[1]);
  EXPECT_FALSE(container->actionWithName("Close"));
}

// A screen with two cards, each holding an unnamed title and an unnamed
// image, and a named button.
TDModelViewPtr unnamedTree() {
  // Makes a view without a variable ID that has the given display name.
  auto named = [](const char* viewName) {
    auto v = makeView(std::nullopt);
    v->viewName = viewName;
    return v;
  };
  auto cardA = named("Card");
  cardA->subviews = {named("Title"), named("")};
  auto cardB = named("Card");
  cardB->subviews = {named("Title"), named("")};
  // The button already has an ID, which must survive the filling.
  auto button = makeView("Title");
  return makeView("screen", {cardA, cardB, button});
}

// Pre-order list of IDs, each prefixed with its parent's ID, so nested views read "card/title".
std::vector<std::string> allIDs(const TDModelViewPtr& root) {
  std::vector<std::string> out;
  for (const auto& child : root->subviews) {
    out.push_back(child->variableID.value_or("<none>"));
    for (const auto& id : allIDs(child)) out.push_back(child->variableID.value_or("") + "/" + id);
  }
  return out;
}

TEST_F(ViewModelTest, FillingNamesPerContainerOrWithOneList) {
  auto perContainer = unnamedTree();
  perContainer->fillMissingVarNamesForSubViewsRecursive();
  // Each container keeps its own list, so both cards get "title" and "view1". An empty display
  // name falls back to the "view" prefix, and the second card becomes "card1".
  EXPECT_EQ(allIDs(perContainer),
            (Names{"card", "card/title", "card/view1", "card1", "card1/title", "card1/view1", "Title"}));

  auto oneList = unnamedTree();
  // A single list spans the whole tree, so the second card's children continue the numbering with
  // title1 and view2.
  oneList->fillVarNamesUniquePerContainer();
  // The named button keeps its ID and adds nothing to the list.
  EXPECT_EQ(allIDs(oneList),
            (Names{"card", "card/title", "card/view1", "card1", "card1/title1", "card1/view2", "Title"}));
}

TEST_F(ViewModelTest, ChildrenNamedLikeAnAncestorOrAnEarlierViewAreRenamed) {
  // card ─ (card ─ (title, title), Title): the inner card repeats its
  // parent; the nested titles repeat their parent's sibling and each other.
  auto root = makeView("card", {makeView("card", {makeView("title"), makeView("title")}), makeView("Title")});
  root->enforceChildrenNamesDistinctFromParents();
  // The inner card repeats its parent and becomes card1. The nested titles clash, ignoring case,
  // with the parent's sibling "Title" and with each other, so they become title1 and title2.
  EXPECT_EQ(allIDs(root), (Names{"card1", "card1/title1", "card1/title2", "Title"}));
  EXPECT_EQ(root->variableID, "card");  // the receiver keeps its own
}

}  // namespace
}  // namespace zelto::test

namespace zelto {
namespace {

TEST(ViewRotationTest, StatesOverrideRotationsThatAreNeverPersisted) {
  auto view = TDModel::create<TDModelView>();
  // Overrides set the rotations directly, and currentOverrides reports them.
  view->applyOverrides(rt::Value::dictOf({{"rotationX", 30}, {"rotationY", -15}}));
  EXPECT_EQ(view->rotationX, 30);
  EXPECT_EQ(view->rotationY, -15);
  EXPECT_EQ(view->currentOverrides()["rotationX"], rt::Value(30));
  // Even the full encoding leaves these rotations out.
  EXPECT_FALSE(view->toDictionaryWithAllFields().contains("rotationX"));
  view->clearOverrides();
  // Clearing the overrides puts the rotation back to 0.
  EXPECT_EQ(view->rotationX, 0);
}

}  // namespace
}  // namespace zelto
