/*
 * Tests the document selection helpers: reading the host's selected layers, collecting the
 * artboards a selection touches, finding the deepest shared parent, checking ancestry, grouping
 * the selection and fitting a group to its children. The fixture supplies the document, its page
 * and artboard, the `box` layer, `add` and the captured log posts. `select` sets the selection
 * through the document data. `hostAnswersSelection` swaps the host's `selectedLayers` answer, so
 * one test can feed every shape the host might return. Each case resets the runtime and clears the
 * posts first, so hooks and log lines from one case never reach the next.
 */
#include "plugin/host/document_selection.h"
#include "plugin/host/layer_tree.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

class DocumentSelectionTest : public StoredValuesTest {
 protected:
  // Copies the layers into a runtime array in the given order and hands it to the document data,
  // which is where `tp_selectedLayers` reads the host's layer array from in the first check below.
  void select(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
    rt::Value::Array items(layers.begin(), layers.end());
    document->documentData()->changeSelectionTo(items);
  }
  // The host answers `selectedLayers` with this instead of its own value.
  void hostAnswersSelection(rt::Value answer) {
    // `Instead` replaces the original selector's result. Only the captured `answer` reaches the
    // caller.
    sketch::MSDocument::staticClass().hookSelector(
        "selectedLayers", rt::HookPosition::Instead,
        [answer](rt::HookInfo& info) { info.originalInvocation->setReturnValue(answer); });
  }
  // The artboard's first layer, read fresh on each call rather than stored.
  std::shared_ptr<sketch::MSLayer> title() { return artboard->layers().at(0); }
};

TEST_F(DocumentSelectionTest, SelectedLayersInEveryFormTheHostAnswers) {
  select({title(), box});
  rt::Value expected = rt::Value::arrayOf({title(), box});
  // The host's own answer comes back as a plain array in selection order.
  EXPECT_EQ(tp_selectedLayers(document), expected);  // from the host's layer array
  // A null document gives a null value, not an empty array.
  EXPECT_TRUE(tp_selectedLayers(nullptr).isNull());

  struct Case {
    const char* name;
    rt::Value answer;
    rt::Value expected;
    // The expected name is matched inside the error line, after "Unknown selectedLayer class ".
    const char* logged;  // the class named in the error line, or null
  };
  // Arrays, including empty ones, and nil pass through unchanged and log nothing. A string or a
  // bare layer yields null plus one error naming the answer's class.
  for (const auto& c : {
           Case{"plain array", expected, expected, nullptr},
           Case{"empty array", rt::Value::arrayOf(), rt::Value::arrayOf(), nullptr},
           Case{"nil", rt::Value(), rt::Value(), nullptr},
           Case{"string", "Box", rt::Value(), "NSString"},
           Case{"layer", box, rt::Value(), "MSRectangleShape"},
       }) {
    // Resetting before each hook keeps only this case's answer in place. Clearing the posts makes
    // `logLines` count this case alone.
    rt::resetRuntimeForTesting();
    posts.clear();
    hostAnswersSelection(c.answer);
    EXPECT_EQ(tp_selectedLayers(document), c.expected) << c.name;
    if (!c.logged) {
      EXPECT_TRUE(logLines().empty()) << c.name;
      continue;
    }
    ASSERT_EQ(logLines().size(), 1u) << c.name;
    // `rfind(prefix, 0) == 0` is a starts-with test, so the line must begin with the error tag and
    // the method name.
    EXPECT_EQ(logLines()[0].rfind("[ERROR] Error -[NSDocument(MSDocumentZelto) tp_selectedLayers] [Line ", 0), 0u);
    EXPECT_NE(logLines()[0].find(std::string("] - Unknown selectedLayer class ") + c.logged), std::string::npos);
  }

  rt::resetRuntimeForTesting();
  posts.clear();
  // With `MSLayerArray` hidden, even the host's normal answer is no longer recognised. It yields
  // null and an error naming that class.
  rt::setClassHidden("MSLayerArray", true);
  EXPECT_TRUE(tp_selectedLayers(document).isNull());
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_NE(logLines()[0].find("Unknown selectedLayer class MSLayerArray"), std::string::npos);
}

// Each artboard holding a selected layer is returned once, however many of its layers are selected
// and however deep they sit.
TEST_F(DocumentSelectionTest, SelectedArtboardsEachOnce) {
  auto other = page->artboards().at(1);
  auto inOther = add(other, "Other box");
  auto onPage = add(page, "Loose");
  auto group = add<sketch::MSLayerGroup>(artboard, "Group");
  auto deep = add(group, "Deep");
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> selection;
    std::vector<std::shared_ptr<sketch::MSArtboardGroup>> artboards;
  };
  for (const auto& c : {
           // Title, box and deep (inside a group) all sit in `artboard` and inOther sits in
           // `other`, so the result is just these two.
           Case{"two artboards", {title(), inOther, box, deep}, {artboard, other}},
           Case{"outside artboards", {onPage}, {}},
           Case{"an artboard itself", {other, inOther}, {other}},
           Case{"nothing", {}, {}},
       }) {
    select(c.selection);
    auto found = tp_selectedArtboards(document);
    // Both sides are sorted by pointer, so only membership is compared, not the order the helper
    // returns.
    std::sort(found.begin(), found.end());
    auto expected = c.artboards;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.name;
  }
  select({box});
  // With `MSArtboardGroup` hidden, no ancestor is recognised as an artboard and the result is
  // empty.
  rt::setClassHidden("MSArtboardGroup", true);
  EXPECT_TRUE(tp_selectedArtboards(document).empty());
}

// The shared parent is the deepest group that contains every given layer, whatever their order.
TEST_F(DocumentSelectionTest, CommonParentIsTheDeepestSharedGroup) {
  auto left = add<sketch::MSLayerGroup>(artboard, "Left", {10, 10, 100, 100});
  auto right = add<sketch::MSLayerGroup>(artboard, "Right", {200, 10, 100, 100});
  auto a = add(left, "A");
  auto b = add(right, "B");
  auto inner = add<sketch::MSLayerGroup>(left, "Inner");
  auto c = add(inner, "C");
  auto other = add(page->artboards().at(1), "Other");
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> layers;
    std::shared_ptr<sketch::MSLayerGroup> expected;
  };
  for (const auto& k : {
           // No layers gives null. A single layer gives its own parent group.
           Case{"none", {}, nullptr},
           Case{"one layer", {a}, left},
           Case{"sibling groups", {a, b}, artboard},
           Case{"nested deeper first", {c, a}, left},
           Case{"a group and its own layer", {inner, c}, left},
           Case{"two artboards", {a, other}, page},
       }) {
    EXPECT_EQ(tp_commonParent(document, k.layers), k.expected) << k.name;
  }
  // The two-layer form: c's path is artboard, left, inner and b's is artboard, right, so they
  // first meet at artboard.
  EXPECT_EQ(tp_commonParent(c, b), artboard);
  // A layer with no parent shares nothing with c.
  EXPECT_EQ(tp_commonParent(c, std::make_shared<sketch::MSLayer>()), nullptr);
}

// The chain holds the artboard plus 101 nested groups, 102 entries in all, with leaf under the
// last one.
TEST_F(DocumentSelectionTest, AncestorsAreFoundUpToAHundredLevels) {
  std::vector<std::shared_ptr<sketch::MSLayerGroup>> chain{artboard};
  for (int i = 0; i < 101; ++i) chain.push_back(add<sketch::MSLayerGroup>(chain.back(), "Level"));
  auto leaf = add(chain.back(), "Leaf");
  EXPECT_TRUE(tp_isParent(leaf, chain.back()));
  // chain[2] is exactly 100 levels above leaf (chain[101] is level 1), so the search still reaches
  // it.
  EXPECT_TRUE(tp_isParent(leaf, chain[chain.size() - 100]));
  // chain[1] is 101 levels up, one past the limit, so it is not found.
  EXPECT_FALSE(tp_isParent(leaf, chain[chain.size() - 101]));
  EXPECT_FALSE(tp_isParent(std::make_shared<sketch::MSLayer>(), artboard));
  // The first argument is the descendant. chain[1] holds chain[2], not the reverse, so this is
  // false.
  EXPECT_FALSE(tp_isParent(chain[1], chain[2]));
}

TEST_F(DocumentSelectionTest, GroupingTheSelectionKeepsOrderAndPlace) {
  select({});
  auto before = artboard->layers();
  // An empty selection creates no group and leaves the artboard's layers untouched.
  EXPECT_FALSE(tp_groupSelection(document));
  EXPECT_EQ(artboard->layers(), before);

  box->setFrame({50, 60, 20, 10});
  select({box});
  auto single = tp_groupSelection(document);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->parentGroup(), artboard);
  EXPECT_EQ(single->layers(), (std::vector<std::shared_ptr<sketch::MSLayer>>{box}));
  // The new group takes the selected layer's frame, and the layer moves to (0, 0) inside it.
  EXPECT_EQ(single->frame(), gfx::Rect(50, 60, 20, 10));
  EXPECT_EQ(box->frame(), gfx::Rect(0, 0, 20, 10));

  // In artboard coordinates, a sits at 100+10, 100+10 = (110, 110) and b at 300+20, 100+30 = (320,
  // 130), each 10 by 10.
  auto left = add<sketch::MSLayerGroup>(artboard, "Left", {100, 100, 100, 100});
  auto right = add<sketch::MSLayerGroup>(artboard, "Right", {300, 100, 100, 100});
  auto a = add(left, "A", {10, 10, 10, 10});
  auto b = add(right, "B", {20, 30, 10, 10});
  gfx::Rect aOnCanvas = a->absoluteRect(), bOnCanvas = b->absoluteRect();
  select({b, a});
  auto both = tp_groupSelection(document);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->parentGroup(), artboard);
  // The group keeps the selection order (b before a) rather than the order on the canvas.
  EXPECT_EQ(both->layers(), (std::vector<std::shared_ptr<sketch::MSLayer>>{b, a}));
  // The union of the two rects: x 110 to 330 and y 110 to 140, giving width 220 and height 30. It
  // is placed in their common parent, the artboard.
  EXPECT_EQ(both->frame(), gfx::Rect(110, 110, 220, 30));
  // Both layers keep their canvas position, so their frames are re-expressed relative to the new
  // group.
  EXPECT_EQ(a->absoluteRect(), aOnCanvas);
  EXPECT_EQ(b->absoluteRect(), bOnCanvas);
  EXPECT_TRUE(left->layers().empty());
}

// The fit helper calls whichever of the two host selectors the group class still answers. The
// `After` hooks record which one ran.
TEST_F(DocumentSelectionTest, GroupsFitThroughWhicheverOperationTheHostAnswers) {
  std::vector<std::string> calls;
  for (const char* selector : {"resizeToFitChildrenWithOption:", "fixGeometryWithOptions:"})
    sketch::MSLayerGroup::staticClass().hookSelector(selector, rt::HookPosition::After,
                                                     [&calls, selector](rt::HookInfo&) { calls.push_back(selector); });
  // `staticClass` returns a const reference, so a cast is needed before selectors can be removed.
  auto& groupClass = const_cast<rt::Class&>(sketch::MSLayerGroup::staticClass());
  auto group = add<sketch::MSLayerGroup>(artboard, "Group", {0, 0, 500, 500});
  add(group, "Child", {40, 50, 10, 10});

  // With both selectors present, the first one is used.
  tpGroupResizeToFitChildren(group);
  groupClass.removeInstanceSelector("resizeToFitChildrenWithOption:");
  // Once the first selector is gone, the second is used instead.
  tpGroupResizeToFitChildren(group);
  groupClass.removeInstanceSelector("fixGeometryWithOptions:");
  // With neither selector left, and for a non-group layer on the next line, nothing is called and
  // nothing is recorded.
  tpGroupResizeToFitChildren(group);
  tpGroupResizeToFitChildren(box);
  EXPECT_EQ(calls, (std::vector<std::string>{"resizeToFitChildrenWithOption:", "fixGeometryWithOptions:"}));
  // The first fit shrank the 500 by 500 group onto its single child's rect.
  EXPECT_EQ(group->frame(), gfx::Rect(40, 50, 10, 10));
}

}  // namespace
}  // namespace zelto::test
