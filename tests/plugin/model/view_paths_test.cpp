// View paths: building, resolving and converting them through the live
// tree, and rewriting the paths held by actions and states when a view is
// renamed.
#include <gtest/gtest.h>

#include "plugin/model/decoder.h"
#include "tests/plugin/model/view_test_doubles.h"

namespace zelto::test {
namespace {

// A view that answers one extra view as its prototypes, as a table does.
struct ViewWithPrototype : TDModelView {
  // The single view answered as prototypes; SetUp sets it to "cell" but never puts it in subviews,
  // so showTree gives it no live element.
  TDModelViewPtr prototype;
  std::vector<TDModelViewPtr> subviewsPrototypes() const override { return {prototype}; }
};

// screen
// ├─ title ─ icon
// ├─ titles
// └─ card
//    ├─ title ─ icon
//    ├─ button
//    └─ parent   (a child whose ID is a path step)
class ViewPathsTest : public ::testing::Test {
 protected:
  // Rebuilds the whole tree and shows it again, so the rename test can call this once per case and
  // start each case from the unrenamed IDs.
  void SetUp() override {
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    root = std::make_shared<ViewWithPrototype>();
    root->fillDefaultValues();
    root->variableID = "screen";
    root->prototype = makeView("cell");
    root->subviews = {makeView("title", {makeView("icon")}), makeView("titles"),
                      makeView("card", {makeView("title", {makeView("icon")}), makeView("button"), makeView("parent")})};
    // live must stay held: parents own their child elements and views keep only weak references to
    // them, so dropping it would free every element and leave each view with an empty path and no
    // parent.
    live = TestLiveElement::showTree(root);
  }

  // The view at a view path ("" is the root).
  TDModelViewPtr at(const std::string& path) {
    // Walks the path one ';'-separated step at a time from the root, taking the first subview
    // whose ID matches; "card;title;icon" goes card, then its title, then icon. An empty path
    // returns the root.
    TDModelViewPtr view = root;
    std::size_t start = 0;
    while (start < path.size()) {
      std::size_t end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      const std::string id = path.substr(start, end - start);
      auto it = std::find_if(view->subviews.begin(), view->subviews.end(),
                             [&](const TDModelViewPtr& s) { return s->variableID == id; });
      // A step with no match records a test failure and returns null, so a mistyped path in a case
      // shows up as a failure.
      if (it == view->subviews.end()) {
        ADD_FAILURE() << "no view at " << path;
        return nullptr;
      }
      view = *it;
      // Skips the ';'; after the last step end equals the size, so start passes it and the loop
      // stops.
      start = end + 1;
    }
    return view;
  }

  std::shared_ptr<ViewWithPrototype> root;
  std::shared_ptr<TestLiveElement> live;
};

TEST_F(ViewPathsTest, ViewPathsRunFromBelowTheRoot) {
  // The root's own ID never appears, so the root's path is empty and a child's path starts with
  // its own ID.
  EXPECT_EQ(root->viewPath(), "");
  EXPECT_EQ(at("title")->viewPath(), "title");
  EXPECT_EQ(at("card;title;icon")->viewPath(), "card;title;icon");
  // An ancestor without an ID ends the path.
  at("card")->variableID.reset();
  // Reached by index because at() can no longer find the unnamed card; the walk up stops at card,
  // so only "title;icon" is left.
  EXPECT_EQ(root->subviews[2]->subviews[0]->subviews[0]->viewPath(), "title;icon");
  // Shown nowhere: empty, even with an ID.
  EXPECT_EQ(makeView("lonely")->viewPath(), "");
  // The prototype has no live element, so it has no container to climb to.
  EXPECT_EQ(root->prototype->viewPath(), "");
}

TEST_F(ViewPathsTest, RelativePathsClimbToTheSharedAncestorAndDescend) {
  struct Case {
    const char* from;
    const char* to;
    const char* expected;
  };
  // Each path starts with "this", adds one "parent" per level up to the shared ancestor, then the
  // IDs down; card;title to card;button shares card, so one "parent", then "button".
  const Case cases[] = {
      {"card;title", "card;button", "this;parent;button"},
      {"card", "card;title", "this;title"},
      {"card;title;icon", "card", "this;parent;parent"},
      {"card", "card", "this"},
      {"", "card;button", "this;card;button"},
      {"card;button", "", "this;parent;parent"},
      {"title;icon", "card;title;icon", "this;parent;parent;card;title;icon"},
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.from)->relativePathToModel(at(c.to)), c.expected) << c.from << " → " << c.to;
}

// "this" steps stay put and may be left out, "parent" climbs through the live tree, and any other
// step picks a child by exact ID.
TEST_F(ViewPathsTest, RelativePathsResolveThroughTheLiveTree) {
  struct Case {
    const char* from;
    const char* path;
    std::optional<std::string> expected;  // a view path, or none
  };
  const Case cases[] = {
      {"card", "", "card"},
      {"card", "this", "card"},
      {"card", "this;this", "card"},
      {"card", "this;title;icon", "card;title;icon"},
      {"card", "title;icon", "card;title;icon"},
      {"card", "this;parent;titles", "titles"},
      {"card;title;icon", "this;parent;parent;parent;title", "title"},
      {"card", "this;parent", ""},
      {"card", "this;parent;parent", std::nullopt},  // above the root
      {"card", "this;Title", std::nullopt},          // IDs compare exactly
      {"card", "this;nothing", std::nullopt},
      {"card", "this;parent;card;parent", ""},  // "parent" is always the step, never the child
  };
  for (const auto& c : cases) {
    TDModelViewPtr found = at(c.from)->modelWithRelativePath(c.path);
    if (c.expected)
      EXPECT_EQ(found, at(*c.expected)) << c.from << " + " << c.path;
    else
      EXPECT_FALSE(found) << c.from << " + " << c.path;
  }
  // An unshown view still resolves downward through its subviews, but "parent" finds nothing
  // because it has no container.
  auto lonely = makeView("lonely", {makeView("child")});
  EXPECT_EQ(lonely->modelWithRelativePath("this"), lonely);
  EXPECT_EQ(lonely->modelWithRelativePath("child"), lonely->subviews[0]);
  EXPECT_FALSE(lonely->modelWithRelativePath("parent"));
}

// Works from card;title with path text alone, so steps to views that don't exist still give a
// path; only climbing above the root gives none.
TEST_F(ViewPathsTest, RelativePathsBecomeAbsoluteWithoutResolving) {
  struct Case {
    const char* path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"this", "card;title"},
      {"this;icon", "card;title;icon"},
      {"icon", "card;title;icon"},
      {"this;parent;button", "card;button"},
      {"this;parent;notYetMade;x", "card;notYetMade;x"},
      {"this;parent;parent;titles", "titles"},
      {"this;parent;parent", ""},
      {"this;parent;parent;parent", std::nullopt},  // above the root: no absolute form
  };
  for (const auto& c : cases) EXPECT_EQ(at("card;title")->relativeToAbsolutePath(c.path), c.expected) << c.path;
}

// Each case puts a transition and a call on the owner, renames one view and checks which paths
// change. Steps compare whole IDs, so "titles" is untouched by renaming "title". A path changes
// only when its steps, resolved from the owner, reach the renamed view or go below it: from
// card;button "this;parent;parent;title" reaches the root's title, not the renamed card;title.
TEST_F(ViewPathsTest, RenamingAShownViewRewritesThePathsThatNamedItOrItsDescendants) {
  struct Case {
    const char* owner;  // view path of the view holding the transition
    const char* renamed;
    const char* newID;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"", "title", "heading", "this;title", "this;heading"},
      {"", "title", "heading", "this;title;icon", "this;heading;icon"},
      {"", "title", "heading", "this;titles", "this;titles"},
      {"", "title", "heading", "this;card;title", "this;card;title"},
      {"card;button", "card;title", "heading", "this;parent;title", "this;parent;heading"},
      {"card;button", "card;title", "heading", "this;parent;parent;title", "this;parent;parent;title"},
      {"card;title;icon", "card;title", "heading", "this;parent", "this;parent"},
      {"card;title;icon", "card", "box", "this;parent;parent;button", "this;parent;parent;button"},
      {"title", "card", "box", "this;parent;card;button", "this;parent;box;button"},
  };
  for (const auto& c : cases) {
    SetUp();
    auto transition = transitionTargeting(c.before);
    auto call = callingAt(c.before);
    at(c.owner)->actions = {transition, call};
    at(c.renamed)->setVariableID(c.newID);
    // Timelines and references follow; listener targets are left alone.
    EXPECT_EQ(pathsOf(*transition), (std::vector<std::string>{c.before, c.after}))
        << c.owner << ": " << c.renamed << " → " << c.newID;
    EXPECT_EQ(pathsOf(*call), std::vector<std::string>{c.after});
  }
}

TEST_F(ViewPathsTest, RenamingVisitsPrototypesAndLeavesUnshownTreesAlone) {
  // The action is held by the prototype, which has no live element, yet the test expects its path
  // to follow the rename of the root's title.
  auto held = transitionTargeting("this;title");
  root->prototype->actions = {held};
  at("title")->setVariableID("heading");
  EXPECT_EQ(held->timelines[0]->target(), "this;heading");

  // A tree that was never shown: the rename changes the ID but none of the paths held in that
  // tree.
  auto lonely = makeView("box", {makeView("title")});
  auto kept = transitionTargeting("this;title");
  lonely->actions = {kept};
  lonely->subviews[0]->setVariableID("heading");
  EXPECT_EQ(lonely->subviews[0]->variableID, "heading");
  EXPECT_EQ(kept->timelines[0]->target(), "this;title");
}

// Only inner repeats its parent's ID, so only inner becomes "card1"; group differs from box and
// keeps "card".
TEST_F(ViewPathsTest, DistinctNamesRewriteTheAncestorsStatesAndActions) {
  // box ─ card ─ card, with the inner card named in paths with and without "this".
  auto inner = makeView("card");
  auto group = makeView("card", {inner});
  auto box = makeView("box", {group});
  auto groupState = TDModel::create<TDModelViewState>();
  groupState->overrides = rt::Value::dictOf({{"card", rt::Value::dictOf({{"alpha", 0.5}})},
                                             {"this;card;x", rt::Value::dictOf({{"x", 1}})},
                                             {"this;card1", rt::Value::dictOf({{"y", 2}})},
                                             {"this;cards", rt::Value::dictOf({{"y", 3}})}});
  group->states = std::vector<std::shared_ptr<TDModelViewState>>{groupState};
  auto groupAction = transitionTargeting("card");
  // Adds a second timeline in the "this" form, so the action holds the bare form twice (listener
  // and timeline) and the "this" form once.
  groupAction->timeLineForModelWithRelativePath("this;card");
  auto boxAction = transitionTargeting("this;card;card;icon");
  group->actions = {groupAction};
  box->actions = {boxAction};

  box->enforceChildrenNamesDistinctFromParents();

  EXPECT_EQ(inner->variableID, "card1");
  EXPECT_EQ(group->variableID, "card");
  // All three paths end up in the "this" form, and unlike a plain rename the listener target is
  // rewritten too.
  EXPECT_EQ(pathsOf(*groupAction), (std::vector<std::string>{"this;card1", "this;card1", "this;card1"}));
  // The path passes through the kept outer "card", and only the step naming inner changes.
  EXPECT_EQ(pathsOf(*boxAction), (std::vector<std::string>{"this;card;card1;icon", "this;card;card1;icon"}));
  // A re-keyed entry never overwrites one already under its new key: that
  // re-keying is refused and both stay; the others move.
  EXPECT_EQ(groupState->overrides,
            rt::Value::dictOf({{"card", rt::Value::dictOf({{"alpha", 0.5}})},
                               {"this;card1", rt::Value::dictOf({{"y", 2}})},
                               {"this;card1;x", rt::Value::dictOf({{"x", 1}})},
                               {"this;cards", rt::Value::dictOf({{"y", 3}})}}));
}

TEST_F(ViewPathsTest, LiveElementsComeAndGo) {
  auto card = at("card");
  // Parent and root come from the live elements that showTree linked, not from the subviews lists.
  EXPECT_EQ(card->parentModel(), root);
  EXPECT_EQ(card->rootModel(), root);
  EXPECT_EQ(card->allRelatedUIElements().allValidObjects().size(), 1u);

  auto second = std::make_shared<TestLiveElement>();
  second->setRepresentedModel(card);
  EXPECT_EQ(card->relatedUIElement.lock().get(), second.get());
  EXPECT_EQ(card->allRelatedUIElements().allValidObjects().size(), 2u);
  // second has no container, so once it is the latest element shown for card, card loses its
  // parent and its path.
  EXPECT_FALSE(card->parentModel());  // the last element to show it has no container
  EXPECT_EQ(card->viewPath(), "");

  second->setRepresentedModel(nullptr);
  // Unshowing does not point relatedUIElement back to the earlier element; it is left empty.
  EXPECT_TRUE(card->relatedUIElement.expired());
  EXPECT_EQ(card->allRelatedUIElements().allValidObjects().size(), 1u);

  second->setRepresentedModel(card);
  second.reset();  // freed: the weak reference goes with it
  EXPECT_TRUE(card->relatedUIElement.expired());
  // allValidObjects leaves out the freed element, so the count drops back to one without a removal
  // call.
  EXPECT_EQ(card->allRelatedUIElements().allValidObjects().size(), 1u);
}

}  // namespace
}  // namespace zelto::test
