/*
 * Checks group padding: stored padding values read through a cache, and the sizing of a group's
 * first layer (its background) around the union of the other layers plus each side's padding. It
 * also covers when padding is skipped or waits for the mouse, how artboards and symbol masters
 * take the padded size, and how autofill derives padding from a background already in place.
 * Further tests cover adding a background rectangle, sublayer enumeration, removing auto layout,
 * and whether a master sizes itself. groupWith always puts the background at index 0, which is the
 * layer tp_applyPadding resizes.
 */
#include "plugin/layout/padding.h"

#include <climits>

#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

std::shared_ptr<TDModelViewPadding> paddingOf(float top, float right, float bottom, float left) {
  auto padding = TDModel::create<TDModelViewPadding>();
  padding->top = top;
  padding->right = right;
  padding->bottom = bottom;
  padding->left = left;
  return padding;
}

// A null padding gives an empty vector, so "nothing stored" compares against {}.
std::vector<float> sides(const std::shared_ptr<TDModelViewPadding>& padding) {
  if (!padding) return {};
  return {padding->top, padding->right, padding->bottom, padding->left};
}

class PaddingTest : public StoredValuesTest {
 protected:
  // Resets the global mouse, drag and test flags, so that a case stopped by a failed assertion
  // cannot leak them into the next test.
  void TearDown() override {
    appkit::NSEvent::setPressedMouseButtons(0);
    tp_isDraggingPropertyValue = false;
    resetFlagsForTesting();
    StoredValuesTest::TearDown();
  }

  // A group on the page at the origin, so frames inside it are page
  // coordinates: a background rectangle first, then one rectangle per
  // content frame.
  std::shared_ptr<sketch::MSLayerGroup> groupWith(const std::vector<gfx::Rect>& content,
                                                  gfx::Rect background = {0, 0, 5, 5},
                                                  const std::shared_ptr<sketch::MSLayerGroup>& parent = nullptr) {
    // The group starts with an empty frame at the origin, so its children's frames double as page
    // coordinates until it is fitted.
    auto group = add<sketch::MSLayerGroup>(parent ? parent : std::static_pointer_cast<sketch::MSLayerGroup>(page),
                                           "Group", {0, 0, 0, 0});
    add<sketch::MSRectangleShape>(group, "Background", background);
    for (const auto& frame : content) add<sketch::MSRectangleShape>(group, "Content", frame);
    return group;
  }
};

// Padding is cached like constraint sets: readers share one object until the stored value changes.
// userInputs lives only on that object, because toDictionary leaves it out.
TEST_F(PaddingTest, ReadersShareOneObjectUntilTheStoredValueChanges) {
  auto group = groupWith({{10, 10, 10, 10}});
  EXPECT_FALSE(tp_padding(group));

  auto padding = paddingOf(8, 4, 8, 4);
  padding->userInputs = 2;
  setTp_padding(group, padding);
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("padding", group), padding->toDictionary());
  EXPECT_EQ(tp_padding(group), padding);
  EXPECT_EQ(tp_padding(group)->userInputs, 2);  // kept in memory only
  padding->top = 12;                            // an in-place edit, not stored yet
  EXPECT_EQ(tp_padding(group)->top, 12);

  // Undone: the stored dictionary of before is read afresh.
  rt::Value before = group->userInfo();
  setTp_padding(group, paddingOf(1, 2, 3, 4));
  group->setUserInfo(before);
  // Set back to the earlier userInfo, the padding is decoded anew: a different object, sides
  // 8,4,8,4, and userInputs back to 0.
  auto restored = tp_padding(group);
  EXPECT_NE(restored, padding);
  EXPECT_EQ(sides(restored), (std::vector<float>{8, 4, 8, 4}));
  EXPECT_EQ(restored->userInputs, 0);
  EXPECT_EQ(tp_padding(group), restored);

  // Another writer: seen by the next read.
  TPHostAccess::setZeltoModelProperty("padding", paddingOf(5, 5, 5, 5)->toDictionary(), group);
  EXPECT_EQ(sides(tp_padding(group)), (std::vector<float>{5, 5, 5, 5}));
  TPHostAccess::setZeltoModelProperty("padding", rt::Value(), group);
  EXPECT_FALSE(tp_padding(group));

  // Something else than a padding reads as none.
  TPHostAccess::setZeltoModelProperty("padding", TDModel::create<TDModelViewConstraints>()->toDictionary(), group);
  EXPECT_FALSE(tp_padding(group));

  setTp_padding(group, padding);
  setTp_padding(group, nullptr);
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("padding", group).isNull());
  EXPECT_FALSE(tp_padding(group));
  EXPECT_FALSE(tp_padding(nullptr));
}

// The background becomes the content union grown by each side's padding and is never smaller than
// 1 by 1. The group is then fitted so that the content keeps its page position.
TEST_F(PaddingTest, TheBackgroundIsSizedAroundTheContent) {
  struct Case {
    const char* name;
    std::vector<float> padding;  // top, right, bottom, left
    std::vector<gfx::Rect> content;
    gfx::Rect expected;  // the background, in page coordinates
  };
  const std::vector<gfx::Rect> two = {{20, 30, 30, 40}, {60, 20, 20, 20}};  // union 20,20 - 80,70
  for (const auto& c : {
           // Worked case with top 1, right 2, bottom 3, left 4 on the union 20,20 to 80,70: x
           // 20-4=16, y 20-1=19, width 60+4+2=66, height 50+1+3=54. At -40 the width 60-80 would
           // go negative, so the background is clamped to 1 by 1 at 60,60.
           Case{"equal paddings", {10, 10, 10, 10}, two, {10, 10, 80, 70}},
           Case{"each side its own", {1, 2, 3, 4}, two, {16, 19, 66, 54}},
           Case{"paddings 0 give the union", {0, 0, 0, 0}, two, {20, 20, 60, 50}},
           Case{"negative paddings shrink it", {-5, -5, -5, -5}, two, {25, 25, 50, 40}},
           Case{"never below 1 x 1", {-40, -40, -40, -40}, two, {60, 60, 1, 1}},
           Case{"content of zero area", {0, 0, 0, 0}, {{40, 45, 0, 0}}, {40, 45, 1, 1}},
       }) {
    SCOPED_TRACE(c.name);
    auto group = groupWith(c.content);
    setTp_padding(group, paddingOf(c.padding[0], c.padding[1], c.padding[2], c.padding[3]));
    tp_applyPadding(group);
    auto background = group->layers().front();
    EXPECT_EQ(background->absoluteRect(), c.expected);
    // The group was fitted: the content kept its place on the page.
    EXPECT_EQ(group->layers().at(1)->absoluteRect(), c.content.front());
  }
}

// The content 20,20,10,10 padded by 10 already gives the background's 10,10,30,30, so nothing is
// resized and the oversized group frame is left alone.
TEST_F(PaddingTest, AnUnchangedBackgroundDoesNotRefitTheGroup) {
  auto group = groupWith({{20, 20, 10, 10}}, {10, 10, 30, 30});
  setTp_padding(group, paddingOf(10, 10, 10, 10));
  group->setFrame({0, 0, 200, 200});  // larger than its layers
  tp_applyPadding(group);
  EXPECT_EQ(group->frame(), (gfx::Rect{0, 0, 200, 200}));
  EXPECT_EQ(group->layers().front()->frame(), (gfx::Rect{10, 10, 30, 30}));
}

// Padding is skipped with no padding, fewer than two layers, a text background, or a background
// with an enabled constraint. It also waits while the mouse is down, unless a value drag or a
// master rendering is under way. An empty constraint set from tp_constraints is never stored, so
// it does not block.
TEST_F(PaddingTest, GroupsThatAreNeverPaddedOrWaitForTheMouse) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<sketch::MSLayerGroup>&)> arrange;
    bool applied;
  };
  auto pressMouse = [] { appkit::NSEvent::setPressedMouseButtons(1); };
  for (const auto& c : {
           Case{"a plain padded group", [](const auto&) {}, true},
           Case{"no padding", [](const auto& g) { setTp_padding(g, nullptr); }, false},
           Case{"one sublayer", [](const auto& g) { g->layers().at(1)->removeFromParent(); }, false},
           Case{"a text background",
                [](const auto& g) {
                  auto text = std::make_shared<sketch::MSTextLayer>();
                  text->setStringValue("Hi");
                  text->setFrame({0, 0, 5, 5});
                  g->layers().front()->removeFromParent();
                  g->insertLayer(text, 0);
                },
                false},
           Case{"a constrained background",
                [](const auto& g) {
                  auto set = TDModel::create<TDModelViewConstraints>();
                  set->left->enabled = true;
                  setTp_constraints(g->layers().front(), set);
                },
                false},
           Case{"an empty constraint set on the background",
                [](const auto& g) { tp_constraints(g->layers().front()); }, true},
           Case{"the mouse held down", [&](const auto&) { pressMouse(); }, false},
           Case{"the mouse held down by a value drag",
                [&](const auto&) {
                  pressMouse();
                  tp_isDraggingPropertyValue = true;
                },
                true},
           Case{"the mouse held down while a master renders its constraints",
                [&](const auto&) {
                  pressMouse();
                  tp_renderingSymbolConstraints = true;
                },
                true},
       }) {
    SCOPED_TRACE(c.name);
    auto group = groupWith({{20, 20, 10, 10}});
    setTp_padding(group, paddingOf(10, 10, 10, 10));
    c.arrange(group);
    // Kept before applying, so a skipped case can be checked as leaving the background's frame
    // unchanged.
    gfx::Rect background = group->layers().front()->frame();
    tp_applyPadding(group);
    if (c.applied)
      EXPECT_EQ(group->layers().front()->absoluteRect(), (gfx::Rect{10, 10, 30, 30}));
    else
      EXPECT_EQ(group->layers().front()->frame(), background);
    // Cleared after each case: TearDown runs only once the whole loop is over.
    appkit::NSEvent::setPressedMouseButtons(0);
    tp_isDraggingPropertyValue = false;
    tp_renderingSymbolConstraints = false;
  }
}

// Content at 50,50,100,80 padded by 10 needs a background from 40,40 to 160,140. The artboard
// moves by 40,40 to 340,1040, its layers shift back so the background sits at 0,0, and the page
// origin stays put.
TEST_F(PaddingTest, AnArtboardFitsItsBackgroundAndStaysOnItsPage) {
  auto screen = add<sketch::MSArtboardGroup>(page, "Screen", {300, 1000, 400, 400});
  add<sketch::MSRectangleShape>(screen, "Background", {0, 0, 10, 10});
  add<sketch::MSRectangleShape>(screen, "Content", {50, 50, 100, 80});
  setTp_padding(screen, paddingOf(10, 10, 10, 10));
  gfx::Point pageOrigin = page->frame().origin();
  tp_applyPadding(screen);
  EXPECT_EQ(screen->frame(), (gfx::Rect{340, 1040, 120, 100}));
  EXPECT_EQ(screen->layers().front()->frame(), (gfx::Rect{0, 0, 120, 100}));
  EXPECT_EQ(screen->layers().at(1)->frame(), (gfx::Rect{10, 10, 100, 80}));
  EXPECT_EQ(page->frame().origin(), pageOrigin);
}

// Content 40,40,20,20 padded by 5 makes the group 30 by 30. As the master's only layer it moves to
// 0,0 and fixes its width and height, and the master keeps its origin 300,0 but takes that size.
TEST_F(PaddingTest, TheOnlyGroupOfAMasterSizesTheMaster) {
  auto master = add<sketch::MSSymbolMaster>(page, "Master", {300, 0, 500, 500});
  auto group = groupWith({{40, 40, 20, 20}}, {0, 0, 5, 5}, master);
  group->setFrame({20, 30, 0, 0});
  setTp_padding(group, paddingOf(5, 5, 5, 5));
  tp_applyPadding(group);
  // The master keeps its place, takes the group's size, and its group keeps
  // the size it is given by instances.
  EXPECT_EQ(master->frame(), (gfx::Rect{300, 0, 30, 30}));
  EXPECT_EQ(group->frame(), (gfx::Rect{0, 0, 30, 30}));
  EXPECT_TRUE(group->hasFixedWidth());
  EXPECT_TRUE(group->hasFixedHeight());

  // With a second layer in the master, the master is left as it is.
  auto other = add<sketch::MSSymbolMaster>(page, "Other", {900, 0, 500, 500});
  auto second = groupWith({{40, 40, 20, 20}}, {0, 0, 5, 5}, other);
  add<sketch::MSRectangleShape>(other, "Sibling", {0, 0, 10, 10});
  setTp_padding(second, paddingOf(5, 5, 5, 5));
  tp_applyPadding(second);
  EXPECT_EQ(other->frame(), (gfx::Rect{900, 0, 500, 500}));
  EXPECT_FALSE(second->hasFixedWidth());
}

// The inner group has been fitted around a stale background, so its bounds run from 0,0 to 60,60.
// Only while a master renders is the inner padding applied first, so that the outer background
// wraps 40,40 to 70,70 instead.
TEST_F(PaddingTest, WhileAMasterRendersNestedPaddingIsAppliedFirst) {
  for (bool rendering : {false, true}) {
    SCOPED_TRACE(rendering ? "rendering" : "not rendering");
    // The inner group's background (0,0,5,5) is stale: padded by 10 around
    // its content (50,50,10,10) it reaches from 40,40 to 70,70.
    auto outer = groupWith({});
    auto inner = groupWith({{50, 50, 10, 10}}, {0, 0, 5, 5}, outer);
    inner->resizeToFitChildrenWithOption(0);
    setTp_padding(inner, paddingOf(10, 10, 10, 10));
    setTp_padding(outer, paddingOf(0, 0, 0, 0));
    // The rendering flag is an int and must be set back to 0 at once, since it is global state.
    tp_isRenderingSymbol = rendering ? 1 : 0;
    tp_applyPadding(outer);
    tp_isRenderingSymbol = 0;
    EXPECT_EQ(outer->layers().front()->absoluteRect(),
              rendering ? gfx::Rect(40, 40, 30, 30) : gfx::Rect(0, 0, 60, 60));
  }
}

// Autofill reads padding off a background that contains the content. Worked case: background
// 0,0,100,60 around 10,20,80,20 gives top 20, right 100-90=10, bottom 60-40=20 and left 10.
// Content outside the background, or a background narrower than the fitted group, stores nothing.
TEST_F(PaddingTest, AutofillDerivesThePaddingFromAFillingBackground) {
  struct Case {
    const char* name;
    gfx::Rect background;  // the group is fitted to its layers first
    std::vector<gfx::Rect> content;
    std::vector<float> expected;  // top, right, bottom, left; empty: nothing stored
    int userInputs;
  };
  for (const auto& c : {
           Case{"equal opposite sides", {0, 0, 100, 60}, {{10, 20, 80, 20}}, {20, 10, 20, 10}, 2},
           Case{"every side its own", {0, 0, 100, 60}, {{10, 5, 30, 20}, {50, 30, 20, 10}}, {5, 30, 20, 10}, 4},
           Case{"content sticking out", {0, 0, 100, 60}, {{10, 20, 80, 20}, {-10, 0, 5, 5}}, {}, 0},
           Case{"a background smaller than the group", {0, 0, 50, 60}, {{10, 20, 80, 20}}, {}, 0},
       }) {
    SCOPED_TRACE(c.name);
    auto group = groupWith(c.content, c.background);
    // Fitting first makes the group's bounds match its layers, which the "smaller than the group"
    // case depends on.
    group->resizeToFitChildrenWithOption(0);
    gfx::Rect background = group->layers().front()->absoluteRect();
    tp_autofillPadding(group);
    auto padding = tp_padding(group);
    EXPECT_EQ(sides(padding), c.expected);
    // Cases that store nothing have no userInputs or background to check.
    if (!padding) continue;
    EXPECT_EQ(padding->userInputs, c.userInputs);
    // Never applied, and applying it leaves the background where it is.
    EXPECT_EQ(group->layers().front()->absoluteRect(), background);
    tp_applyPadding(group);
    EXPECT_EQ(group->layers().front()->absoluteRect(), background);
  }
}

// Autofill keeps an existing padding object and ignores a group with only a background, a
// constrained background, and a non-group shape.
TEST_F(PaddingTest, AutofillLeavesPaddedAndUnsuitableGroupsAlone) {
  auto padded = groupWith({{10, 10, 10, 10}}, {0, 0, 30, 30});
  padded->resizeToFitChildrenWithOption(0);
  auto padding = paddingOf(1, 1, 1, 1);
  setTp_padding(padded, padding);
  tp_autofillPadding(padded);
  EXPECT_EQ(tp_padding(padded), padding);

  auto alone = groupWith({}, {0, 0, 30, 30});
  alone->resizeToFitChildrenWithOption(0);
  tp_autofillPadding(alone);
  EXPECT_FALSE(tp_padding(alone));

  auto constrained = groupWith({{10, 10, 10, 10}}, {0, 0, 30, 30});
  constrained->resizeToFitChildrenWithOption(0);
  auto set = TDModel::create<TDModelViewConstraints>();
  set->top->enabled = true;
  setTp_constraints(constrained->layers().front(), set);
  tp_autofillPadding(constrained);
  EXPECT_FALSE(tp_padding(constrained));

  auto shape = add<sketch::MSRectangleShape>(page, "Shape");
  tp_autofillPadding(shape);
  EXPECT_FALSE(tp_padding(shape));
}

// The new rectangle is inserted first, named "Background", fills the group's bounds at 0,0, takes
// one light grey fill, and is pinned on all four sides. Shapes, shape groups and null get nothing.
TEST_F(PaddingTest, ABackgroundRectangleGoesBehindEverything) {
  auto group = add<sketch::MSLayerGroup>(page, "Group", {30, 40, 120, 80});
  add(group, "Content");
  auto background = tp_addBackgroundRect(group);
  ASSERT_TRUE(background);
  EXPECT_EQ(group->layers().front(), background);
  EXPECT_EQ(background->name(), "Background");
  EXPECT_EQ(background->frame(), (gfx::Rect{0, 0, 120, 80}));
  ASSERT_EQ(background->style()->fills().size(), 1u);
  EXPECT_EQ(background->style()->fills().front()->color()->color(), (gfx::Color{0.9, 0.9, 0.9, 1.0}));
  using P = sketch::MSLayer::Pin;
  EXPECT_EQ(background->resizingPins(), unsigned(P::FixedTop | P::FixedRight | P::FixedLeft | P::FixedBottom));

  EXPECT_FALSE(tp_addBackgroundRect(add<sketch::MSRectangleShape>(page, "Shape")));
  EXPECT_FALSE(tp_addBackgroundRect(add<sketch::MSShapeGroup>(page, "Shape group")));
  EXPECT_FALSE(tp_addBackgroundRect(nullptr));
}

// Only groups that are direct children of a master get a fixed width and height; shapes, nested
// groups and non-master containers are left alone.
TEST_F(PaddingTest, AMasterPreparedForInstancesFixesTheSizeOfItsGroups) {
  auto master = add<sketch::MSSymbolMaster>(page, "Master", {0, 0, 100, 100});
  auto group = add<sketch::MSLayerGroup>(master, "Group");
  auto shape = add<sketch::MSRectangleShape>(master, "Shape");
  auto nested = add<sketch::MSLayerGroup>(group, "Nested");
  tp_prepareMasterForInstanceResize(master);
  EXPECT_TRUE(group->hasFixedWidth() && group->hasFixedHeight());
  EXPECT_FALSE(shape->hasFixedWidth() || shape->hasFixedHeight());
  EXPECT_FALSE(nested->hasFixedWidth());

  auto plain = add<sketch::MSLayerGroup>(page, "Plain");
  auto child = add<sketch::MSLayerGroup>(plain, "Child");
  tp_prepareMasterForInstanceResize(plain);
  EXPECT_FALSE(child->hasFixedWidth());
}

// Visits parents before children in layer order and never descends into a shape group. A depth of
// 0 or less visits nothing, and a depth deeper than the tree equals the unbounded walk.
TEST_F(PaddingTest, EnumerationVisitsDescendantsParentsFirstToTheGivenDepth) {
  auto root = add<sketch::MSLayerGroup>(page, "root");
  auto a = add<sketch::MSLayerGroup>(root, "a");
  auto a1 = add<sketch::MSLayerGroup>(a, "a1");
  add(a1, "a11");
  auto shapes = add<sketch::MSShapeGroup>(root, "shapes");
  add(shapes, "inside a shape");
  add(root, "b");
  auto namesOf = [&](int depth) {
    std::vector<std::string> names;
    auto note = [&](const std::shared_ptr<sketch::MSLayer>& layer) { names.push_back(layer->name()); };
    if (depth == INT_MAX)
      tp_enumerateSublayersRecursively(root, note);
    else
      tp_enumerateSublayersRecursiveLevel(root, depth, note);
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(namesOf(-1), Names{});
  EXPECT_EQ(namesOf(0), Names{});
  EXPECT_EQ(namesOf(1), (Names{"a", "shapes", "b"}));
  EXPECT_EQ(namesOf(2), (Names{"a", "a1", "shapes", "b"}));
  EXPECT_EQ(namesOf(INT_MAX), (Names{"a", "a1", "a11", "shapes", "b"}));
  EXPECT_EQ(namesOf(1000), namesOf(INT_MAX));
}

// Removing auto layout walks the whole subtree. It drops the stack view type, and clears padding
// and constraints from both the cache and the stored values, nested padded groups included.
TEST_F(PaddingTest, RemovingAutoLayoutClearsTheWholeSubtree) {
  auto set = [] {
    auto s = TDModel::create<TDModelViewConstraints>();
    s->left->enabled = true;
    return s;
  };
  auto stack = groupWith({{0, 0, 10, 10}});
  // Storing this view type makes the group a stack, as tp_isStackGroup later confirms.
  TPHostAccess::setValue("TDModelStackView", kViewTypeKey, stack);
  setTp_padding(stack, paddingOf(1, 1, 1, 1));
  setTp_constraints(stack, set());
  auto child = stack->layers().at(1);
  setTp_constraints(child, set());
  auto inner = groupWith({{0, 0, 10, 10}}, {0, 0, 5, 5}, stack);
  setTp_padding(inner, paddingOf(2, 2, 2, 2));

  tp_removeAutoLayoutRecursive(stack);
  EXPECT_FALSE(tp_isStackGroup(stack));
  for (const auto& layer : {std::shared_ptr<sketch::MSLayer>(stack), child, std::shared_ptr<sketch::MSLayer>(inner)}) {
    EXPECT_FALSE(tp_constraintsIfExist(layer)) << layer->name();
    EXPECT_FALSE(tp_padding(layer)) << layer->name();
    EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("padding", layer).isNull()) << layer->name();
    EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", layer).isNull()) << layer->name();
  }
}

// A master sizes itself when it is padded itself, or when its only layer is padded or is a stack
// that resizes its container. Two layers, a plain layer, a stack that does not resize, an empty
// master and null all answer false.
TEST_F(PaddingTest, WhetherAMasterSizesItself) {
  struct Case {
    const char* name;
    bool masterPadded;
    int sublayers;
    const char* onlyLayer;  // "padded", "resizing stack", "stack", "plain"
    bool expected;
  };
  for (const auto& c : {
           Case{"padded itself, two layers", true, 2, "plain", true},
           Case{"two layers, no padding", false, 2, "padded", false},
           Case{"one padded layer", false, 1, "padded", true},
           Case{"one stack that resizes its container", false, 1, "resizing stack", true},
           Case{"one stack that does not", false, 1, "stack", false},
           Case{"one plain layer", false, 1, "plain", false},
           Case{"empty", false, 0, "plain", false},
       }) {
    SCOPED_TRACE(c.name);
    auto master = add<sketch::MSSymbolMaster>(page, "Master", {0, 0, 100, 100});
    if (c.masterPadded) setTp_padding(master, paddingOf(1, 1, 1, 1));
    for (int i = 0; i < c.sublayers; ++i) {
      auto layer = add<sketch::MSLayerGroup>(master, "Layer");
      std::string kind = c.onlyLayer;
      if (kind == "padded") setTp_padding(layer, paddingOf(1, 1, 1, 1));
      // Every sublayer gets the same kind, so the two-layer cases test the count rather than a mix
      // of kinds.
      if (kind == "stack" || kind == "resizing stack") TPHostAccess::setValue("TDModelStackView", kViewTypeKey, layer);
      if (kind == "resizing stack") TPHostAccess::setZeltoModelProperty("resizesContainer", true, layer);
    }
    EXPECT_EQ(tp_symbolMasterResizes(master), c.expected);
  }
  EXPECT_FALSE(tp_symbolMasterResizes(nullptr));
}

}  // namespace
}  // namespace zelto::test
