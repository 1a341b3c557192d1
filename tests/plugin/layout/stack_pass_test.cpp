/*
 * Tests the stack layout pass. It places a stack group's children one after another along its main
 * axis with the stack's spacing, aligns them across it, fits the stack and its ancestors to them,
 * and records the frame it computed. The fixture builds stacks and children on fresh artboards.
 * Some tests set global flags for exporting, symbol detaching and symbol rendering to show when
 * the pass leaves frames alone or drops layers, and TearDown clears them. The last tests cover
 * cross positioning, largest-child size, selection checks and the recursive frame update on their
 * own.
 */
#include "plugin/layout/stack_pass.h"

#include "platform/sketch/symbol.h"
#include "plugin/host/flags.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_breakpoints.h"
#include "tests/plugin/layout/stack_fixture.h"

namespace zelto::test {
namespace {

class StackPassTest : public StackTest {
 protected:
  // The flags are globals, so clearing them here keeps a failed expectation from leaving the next
  // test exporting or rendering.
  void TearDown() override {
    tp_isExporting = false;
    tp_isDetachingOrCreatingSymbol = false;
    tp_isRenderingSymbol = 0;
    StackTest::TearDown();
  }

  // The pass as the engine starts it: with the stack marked as laying out
  // its children, so that laying the stack out again from its own
  // constraints at the end does not start a second pass.
  void layOut(const std::shared_ptr<sketch::MSLayer>& stack) { tp_applyModelConstraintsForSublayers(stack); }
};

using Rects = std::vector<gfx::Rect>;

// Collects current frames so that several layers can be compared in one expectation.
Rects framesOf(const LayerList& layers) {
  Rects frames;
  for (const auto& layer : layers) frames.push_back(layer->frame());
  return frames;
}

TEST_F(StackPassTest, ChildrenFollowOneAnotherWithTheSpacing) {
  struct Case {
    const char* name;
    float spacing;
    double secondY;
  };
  // In a column with spacing 10, the second child starts at 20 + 10 = 30. A spacing of 10.4 gives
  // 30.4, rounded up to 31, while -30 would give -10 and it lands at 1 instead. Its x of 25
  // centres width 50 in the stack's 100.
  for (const auto& c : {
           Case{"whole spacing", 10, 30},
           Case{"a fraction rounds up", 10.4f, 31},
           Case{"a negative spacing never starts before the point after the predecessor", -30, 1},
       }) {
    SCOPED_TRACE(c.name);
    auto s = stack({10, 10, 100, 200}, 0, c.spacing);
    auto a = item(s, {0, 0, 100, 20});
    auto b = item(s, {0, 50, 50, 30});
    layOut(s);
    EXPECT_EQ(a->frame(), (gfx::Rect{0, 0, 100, 20}));
    EXPECT_EQ(b->frame(), (gfx::Rect{25, c.secondY, 50, 30}));
    // The stack's height is fitted to end with its last child, and the absolute frame the pass
    // computed is stored as the last calculated frame.
    EXPECT_EQ(s->frame(), (gfx::Rect{10, 10, 100, c.secondY + 30})) << "fitted to its children";
    EXPECT_EQ(tp_stackGroupLastCalculatedFrame(s), s->absoluteRect());
  }
}

TEST_F(StackPassTest, CrossLengthFollowsTheWidestChild) {
  struct Case {
    const char* name;
    double stackWidth;
    std::vector<double> widths;  // children, top to bottom
    int align;
    bool resizing;       // selected, its height changed since the last pass
    bool widthConstrained;
    Rects expectedXW;    // x and width of each child (y and height unused)
  };
  // Align 0 centres, so the 100-wide child sits at (200 - 100) / 2 = 50 once the stack shrinks to
  // 200, and align 1 spreads children to the cross length. A stack within 2 points of its widest
  // child keeps its width, and 150.3 rounds up to 151. A width fixed by constraints holds the
  // stack at 100, cutting the wider child to 100 and centring the other at 25.
  for (const auto& c : std::initializer_list<Case>{
           {"shrinks to the widest child", 300, {200, 100}, 0, false, false, {{0, 0, 200, 0}, {50, 0, 100, 0}}},
           {"spread children take it", 300, {200, 100}, 1, false, false, {{0, 0, 200, 0}, {0, 0, 200, 0}}},
           {"within 2 points, spread", 202, {200, 100}, 1, false, false, {{0, 0, 202, 0}, {0, 0, 202, 0}}},
           {"a fractional child rounds it up", 300, {150.3, 100}, 1, false, false, {{0, 0, 151, 0}, {0, 0, 151, 0}}},
           {"kept while the user resizes the main axis", 300, {200, 100}, 1, true, false,
            {{0, 0, 300, 0}, {0, 0, 300, 0}}},
           {"grows to a wider child", 100, {120, 50}, 0, false, false, {{0, 0, 120, 0}, {35, 0, 50, 0}}},
           {"never past a length constraints fix", 100, {120, 50}, 0, false, true, {{0, 0, 100, 0}, {25, 0, 50, 0}}},
       }) {
    SCOPED_TRACE(c.name);
    auto s = stack({0, 0, c.stackWidth, 200}, 0, 10, c.align);
    if (c.widthConstrained) setTp_constraints(s, setOf({{&Set::width, 0, static_cast<float>(c.stackWidth)}}));
    LayerList children;
    for (std::size_t i = 0; i < c.widths.size(); ++i)
      children.push_back(item(s, {0, 30.0 * static_cast<double>(i), c.widths[i], 20}));
    // A stored last frame 50 high against the stack's 200, with the stack selected, is the
    // resizing state here. The spread children then take the kept 300.
    if (c.resizing) {
      setTp_stackGroupLastCalculatedFrame(s, {0, 1000, c.stackWidth, 50});
      select({s});
    }
    layOut(s);
    Rects got;
    for (const auto& child : children) got.push_back({child->frame().x, 0, child->frame().width, 0});
    EXPECT_EQ(got, c.expectedXW);
  }
}

TEST_F(StackPassTest, CrossPositionsRoundHalvesToEven) {
  struct Case {
    const char* name;
    int type;
    double crossLength;  // the widest (tallest) child, which sets it
    double length;       // the child placed
    int align;
    double expected;     // its cross position
  };
  // Positions round halves to even: centring 49 in 100 gives 25.5 and in 102 gives 26.5, both
  // ending at 26. Right and bottom put a 50 child at 101 - 50 = 51, and left and top put it at 0.
  // The unknown code 9 centres it at (100 - 50) / 2 = 25.
  for (const auto& c : std::initializer_list<Case>{
           {"right in 101", 0, 101, 50, 3, 51},
           {"centre of 49 in 100: 25.5", 0, 100, 49, 0, 26},
           {"centre of 49 in 102: 26.5", 0, 102, 49, 0, 26},
           {"left", 0, 101, 50, 2, 0},
           {"top in a column starts", 0, 101, 50, 5, 0},
           {"bottom in a column ends", 0, 101, 50, 4, 51},
           {"an unknown code centres", 0, 100, 50, 9, 25},
           {"bottom in a row", 1, 101, 50, 4, 51},
           {"top in a row", 1, 101, 50, 5, 0},
       }) {
    SCOPED_TRACE(c.name);
    bool horizontal = c.type == 1;
    auto s = stack(horizontal ? (gfx::Rect{0, 0, 500, c.crossLength}) : (gfx::Rect{0, 0, c.crossLength, 500}), c.type, 10,
                   c.align);
    // The first child is as long as the cross length, so it alone sets that length; the second is
    // the one measured.
    item(s, horizontal ? (gfx::Rect{0, 0, 20, c.crossLength}) : (gfx::Rect{0, 0, c.crossLength, 20}));
    auto placed = item(s, horizontal ? (gfx::Rect{100, 0, 20, c.length}) : (gfx::Rect{0, 100, c.length, 20}));
    layOut(s);
    EXPECT_EQ(horizontal ? placed->frame().y : placed->frame().x, c.expected);
  }
}

TEST_F(StackPassTest, HiddenChildrenTakeNoRoomWhenCollapsing) {
  struct Case {
    const char* name;
    bool collapsing;
    int hidden;           // index of the hidden child
    bool hiddenInstance;  // hidden as a symbol instance showing no symbol
    std::vector<double> expectedX;
  };
  // A row with spacing 10 and 50-wide children gives 0, 60, 120. A collapsed hidden child takes
  // neither length nor spacing, so it and the next share its x. A symbol instance with no symbol
  // counts as hidden.
  for (const auto& c : std::initializer_list<Case>{
           {"collapsing", true, 1, false, {0, 60, 60}},
           {"not collapsing", false, 1, false, {0, 60, 120}},
           {"an instance of no symbol collapses too", true, 1, true, {0, 60, 60}},
           {"a hidden first child", true, 0, false, {0, 0, 60}},
       }) {
    SCOPED_TRACE(c.name);
    auto s = stack({0, 0, 400, 50}, 1, 10);
    setTp_stackGroupIsCollapsing(s, c.collapsing);
    LayerList children;
    for (int i = 0; i < 3; ++i) {
      gfx::Rect frame(100.0 * i, 0, 50, 50);
      if (i == c.hidden && c.hiddenInstance) {
        children.push_back(add<sketch::MSSymbolInstance>(s, "No symbol", frame));
      } else {
        children.push_back(item(s, frame));
        if (i == c.hidden) children.back()->setIsVisible(false);
      }
    }
    layOut(s);
    std::vector<double> got;
    for (const auto& child : children) got.push_back(child->frame().x);
    EXPECT_EQ(got, c.expectedX);
  }
}

TEST_F(StackPassTest, ChildrenAtEqualPositionsTakeTheFrontMostFirst) {
  auto s = stack({0, 0, 100, 200}, 0, 10);
  auto back = item(s, {0, 0, 100, 20});
  auto front = item(s, {0, 0, 100, 30});
  layOut(s);
  // Both start at y 0, so the layer added later, in front, comes first, and the other starts at 30
  // + 10 = 40.
  EXPECT_EQ(front->frame().y, 0);
  EXPECT_EQ(back->frame().y, 40);
}

TEST_F(StackPassTest, AFlippingStackKeepsTheOrderOfItsOldAxis) {
  for (bool flipping : {true, false}) {
    SCOPED_TRACE(flipping ? "flipping" : "not flipping");
    auto s = stack({0, 0, 20, 80}, 1, 10);
    auto a = item(s, {0, 0, 20, 20});
    auto b = item(s, {0, 30, 20, 20});
    auto c = item(s, {0, 60, 20, 20});
    // As the stack editor does around the first layout in the new direction.
    setTp_stackGroupIsFlippingDirection(s, flipping);
    // While flipping, the new row orders children by their y of 0, 30 and 60, giving x 0, 30 and
    // 60. Without the flag they all share x 0, so the later-added layer comes first and the order
    // reverses.
    tp_applyModelConstraints(s);
    setTp_stackGroupIsFlippingDirection(s, false);
    std::vector<double> x{a->frame().x, b->frame().x, c->frame().x};
    EXPECT_EQ(x, flipping ? std::vector<double>({0, 30, 60}) : std::vector<double>({60, 30, 0}));
  }
}

TEST_F(StackPassTest, SizesByWeightOnlyWhenSomethingMayHaveChangedThem) {
  struct Case {
    const char* name;
    bool dirty;
    bool forceToFlow;
    bool mainFixed;
    std::vector<double> widths;
    bool dirtyAfter;
  };
  // Weights 1, 1 and 2 split the row's 300 less two gaps of 10, so 280 becomes 70, 70 and 140.
  // This happens when the dirty flag is set or a width constraint fixes the main axis. A plain
  // pass keeps 10, 10 and 20, and a forced flow keeps them too while leaving the flag set.
  for (const auto& c : std::initializer_list<Case>{
           {"plain re-flow keeps the lengths", false, false, false, {10, 10, 20}, false},
           {"marked dirty", true, false, false, {70, 70, 140}, false},
           {"main axis fixed by constraints", false, false, true, {70, 70, 140}, false},
           {"forced to flow", true, true, false, {10, 10, 20}, true},
       }) {
    SCOPED_TRACE(c.name);
    auto s = stack({0, 0, 300, 20}, 1, 10);
    if (c.mainFixed) setTp_constraints(s, setOf({{&Set::width, 0, 300}}));
    LayerList children{item(s, {0, 0, 10, 20}, {{&Set::width, 1, 0}}), item(s, {20, 0, 10, 20}, {{&Set::width, 1, 0}}),
                       item(s, {40, 0, 20, 20}, {{&Set::width, 2, 0}})};
    setTp_stackGroupWeightDirtyFlag(s, c.dirty);
    setTp_stackGroupForceToFlowOnDirection(s, c.forceToFlow);
    layOut(s);
    std::vector<double> widths;
    for (const auto& child : children) widths.push_back(child->frame().width);
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(tp_stackGroupWeightDirtyFlag(s), c.dirtyAfter);
  }
}

TEST_F(StackPassTest, AStackDrivingItsSymbolMasterResizesIt) {
  for (bool resizes : {true, false}) {
    SCOPED_TRACE(resizes ? "resizes its container" : "does not");
    auto master = add<sketch::MSSymbolMaster>(page, "Master", {500, 500, 300, 300});
    auto s = stackIn(master, {10, 10, 200, 200}, 0, 10);
    setTp_stackGroupResizesContainer(s, resizes);
    auto box = item(s, {0, 0, 100, 20});
    auto text = add<sketch::MSTextLayer>(s, "Text", {0, 50, 10, 17});
    text->setStringValue("ab");
    layOut(s);

    // The box's 20, spacing 10 and the text's 17 give a height of 47, and the stack fits the
    // 100-wide box either way.
    EXPECT_EQ(s->frame().size(), (gfx::Size{100, 47}));
    // The other children get fixed width and height only when the stack resizes the master, and
    // the text layer never does.
    EXPECT_EQ(box->hasFixedWidth() && box->hasFixedHeight(), resizes);
    EXPECT_FALSE(text->hasFixedWidth() || text->hasFixedHeight()) << "text keeps its own sizing";
    if (resizes) {
      EXPECT_EQ(master->frame(), (gfx::Rect{500, 500, 100, 47})) << "fitted, keeping its origin";
      EXPECT_EQ(s->frame().origin(), (gfx::Point{0, 0}));
    } else {
      EXPECT_EQ(master->frame(), (gfx::Rect{500, 500, 300, 300}));
    }
  }
}

TEST_F(StackPassTest, NothingMovesWhileExportingOrDetachingSymbols) {
  for (bool* flag : {&tp_isExporting, &tp_isDetachingOrCreatingSymbol}) {
    auto s = stack({0, 0, 100, 200}, 0, 10);
    auto a = item(s, {0, 0, 100, 20});
    auto b = item(s, {3, 100, 50, 30});
    *flag = true;
    // Called directly with either flag set, the pass changes no frame, and the last calculated
    // frame stays an empty rect.
    tp_stackGroupApplyModelConstraintsForSublayers(s);
    *flag = false;
    EXPECT_EQ(framesOf({a, b}), Rects({{0, 0, 100, 20}, {3, 100, 50, 30}}));
    EXPECT_EQ(s->frame(), (gfx::Rect{0, 0, 100, 200}));
    EXPECT_EQ(tp_stackGroupLastCalculatedFrame(s), (gfx::Rect{}));
  }
}

TEST_F(StackPassTest, ChildrenInPlaceAreLeftAloneEvenWhileASymbolRenders) {
  auto s = stack({0, 0, 100, 200}, 0, 10);
  auto child = item(s, {0, 0, 100, 20});
  item(s, {0, 50, 100, 20});
  child->setConstrainProportions(true);
  layOut(s);

  // Clearing the change count after the first pass shows that the second, finding every child in
  // place, writes nothing.
  document->clearChangeCount();
  layOut(s);
  EXPECT_FALSE(document->isDocumentEdited()) << "nothing written the second time";

  // A render places every child again; one already in place keeps its
  // frame and its proportion lock, so the document stays clean.
  tp_isRenderingSymbol = 1;
  layOut(s);
  tp_isRenderingSymbol = 0;
  EXPECT_FALSE(document->isDocumentEdited());
  EXPECT_TRUE(child->shouldConstrainProportions());
  EXPECT_EQ(child->frame(), (gfx::Rect{0, 0, 100, 20}));
}

TEST_F(StackPassTest, RenderingOffThePageDropsInstancesOfNoSymbol) {
  // A stack with no parent is the rendered copy here. There the pass removes symbol instances that
  // show no symbol, while on a page they stay, and ordinary children stay in both.
  for (bool onPage : {false, true}) {
    SCOPED_TRACE(onPage ? "on a page" : "rendered copy off the page");
    std::shared_ptr<Group> s;
    if (onPage) {
      s = stack({0, 0, 100, 200}, 0, 10);
    } else {
      // Built by hand, so the stack belongs to no page or artboard. It is given the same view type
      // and stack type the fixture gives its stacks.
      s = std::make_shared<Group>();
      s->setFrame({0, 0, 100, 200});
      TPHostAccess::setValue("TDModelStackView", kViewTypeKey, s);
      setTp_stackGroupType(s, 0);
    }
    auto kept = item(s, {0, 0, 100, 20});
    auto none = add<sketch::MSSymbolInstance>(s, "No symbol", {0, 50, 50, 20});
    tp_isRenderingSymbol = 1;
    layOut(s);
    tp_isRenderingSymbol = 0;
    EXPECT_EQ(none->parentGroup() != nullptr, onPage);
    EXPECT_EQ(kept->parentGroup(), s);
  }
}

TEST_F(StackPassTest, TheStackIsLaidOutFromItsOwnConstraintsUnlessTheUserWorksOnIt) {
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    auto s = stack({0, 0, 100, 200}, 0, 10);
    setTp_constraints(s, setOf({{&Set::left, 0, 20}, {&Set::top, 0, 30}}));
    item(s, {0, 0, 100, 20});
    if (selected) select({s});
    layOut(s);
    // Not selected, the pins move the fitted stack to (20, 30); selected, it keeps its origin. The
    // height is fitted to the one 20-high child either way.
    EXPECT_EQ(s->frame().origin(), selected ? (gfx::Point{0, 0}) : (gfx::Point{20, 30}));
    EXPECT_EQ(s->frame().size(), (gfx::Size{100, 20}));
  }
}

// The fit takes the ancestor wherever its content lies; pins of its own
// then put it back in place, at its fitted size.
TEST_F(StackPassTest, AncestorsAreFittedAfterTheStackAndPlacedByTheirPins) {
  struct Case {
    std::vector<Member> pins;
    gfx::Rect group;
  };
  // Without pins, the group wraps the fitted stack: its origin moves by the stack's 10, 10 to (60,
  // 60), and the stack goes to (0, 0). With pins right 20 and top 50 in the 1000-wide artboard,
  // the group lands at x = 1000 - 20 - 100 = 880, y = 50.
  for (const Case& c : {Case{{}, {60, 60, 100, 50}},
                        Case{{{&Set::right, 0, 20}, {&Set::top, 0, 50}}, {880, 50, 100, 50}}}) {
    SCOPED_TRACE(c.pins.size());
    auto group = add<Group>(artboardOfWidth(1000), "Group", {50, 50, 500, 500});
    if (!c.pins.empty()) setTp_constraints(group, setOf(c.pins));
    auto s = stackIn(group, {10, 10, 300, 300}, 0, 10);
    item(s, {0, 0, 100, 20});
    item(s, {0, 40, 80, 20});
    layOut(s);
    EXPECT_EQ(s->frame(), (gfx::Rect{0, 0, 100, 50}));
    EXPECT_EQ(group->frame(), c.group);
    EXPECT_EQ(tp_stackGroupLastCalculatedFrame(s), s->absoluteRect());
  }
}

TEST_F(StackPassTest, NestedStacksAreLaidOutThroughTheirItems) {
  auto outer = stack({0, 0, 300, 300}, 0, 10);
  auto inner = stackIn(outer, {0, 5, 300, 100}, 1, 5);  // moved by the outer pass, so laid out
  auto left = item(inner, {0, 0, 40, 20});
  auto right = item(inner, {100, 0, 40, 20});
  auto below = item(outer, {0, 200, 50, 20});
  // Two 40-wide items with spacing 5 put the right one 45 after the left, so the row fits to 85 x
  // 20. The outer child below then starts at 20 + 10 = 30.
  layOut(outer);
  EXPECT_EQ(right->frame().x - left->frame().x, 45) << "the inner row was laid out";
  EXPECT_EQ(inner->frame().size(), (gfx::Size{85, 20}));
  EXPECT_EQ(below->frame().y, 30);
}

TEST_F(StackPassTest, ABreakpointsVisibilityIsLoadedBeforePlacing) {
  auto screen = artboardOfWidth(800);
  // The screen is 800 wide with 768 as its enabled breakpoint, and the second child is hidden at
  // 768.
  setTp_screenEnabledBreakpoints(screen, rt::Value::arrayOf({"768"}));
  setTp_screenHasBreakpoints(screen, true);
  auto s = stackIn(screen, {0, 0, 100, 200}, 0, 10);
  setTp_stackGroupIsCollapsing(s, true);
  auto first = item(s, {0, 0, 100, 20});
  auto second = item(s, {0, 50, 100, 20});
  auto third = item(s, {0, 100, 100, 20});
  tp_addBreakpoint(second, 768, "hidden", true);
  // The collapsing stack sees the second child hidden before placing, so the third follows the
  // first at 20 + 10 = 30.
  layOut(s);
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(third->frame().y, 30) << "the hidden child takes no room";
  EXPECT_TRUE(first->isVisible());
}

TEST_F(StackPassTest, CrossPositionByAlignmentCode) {
  struct Case {
    int align;
    float expected;
  };
  // These are raw positions before rounding. Centring 50 in 101 gives 25.5, spread, left and top
  // give 0, and right and bottom give 51. The code -1 centres like the unknown 9 above.
  for (const auto& c : {Case{0, 25.5f}, Case{1, 0}, Case{2, 0}, Case{3, 51}, Case{4, 51}, Case{5, 0}, Case{-1, 25.5f}}) {
    SCOPED_TRACE(c.align);
    EXPECT_EQ(tp_layerPositionWithSize(50, 101, c.align), c.expected);
  }
}

TEST_F(StackPassTest, LargestChildFromTheSizesOrTheChildren) {
  auto s = stack({0, 0, 300, 300}, 0);
  // With no sizes, the children's frames are used, with width and height maxed separately: 100
  // from one child and 60 from the other. Given a sizes map, only its entries count.
  EXPECT_EQ(tp_stackGroupMaxSublayerSize(s, nullptr), (gfx::Size{0, 0}));
  item(s, {0, 0, 100, 20});
  item(s, {0, 30, 40.5, 60});
  EXPECT_EQ(tp_stackGroupMaxSublayerSize(s, nullptr), (gfx::Size{100, 60}));
  StackSizes sizes{{"a", {10, 200}}, {"b", {30, 5}}};
  EXPECT_EQ(tp_stackGroupMaxSublayerSize(s, &sizes), (gfx::Size{30, 200}));
}

TEST_F(StackPassTest, OnlyTheOneLayerOfAMasterOnAPageMayResizeIt) {
  auto master = add<sketch::MSSymbolMaster>(page, "Master", {500, 500, 300, 300});
  // True only while the stack is the master's one layer. A second layer, a plain artboard or a
  // master not on a page all give false.
  auto alone = stackIn(master, {0, 0, 10, 10}, 0);
  EXPECT_TRUE(tp_stackGroupMayResizeArtboard(alone));
  item(master, {0, 0, 10, 10});
  EXPECT_FALSE(tp_stackGroupMayResizeArtboard(alone)) << "a second layer";

  auto inArtboard = stack({0, 0, 10, 10}, 0);
  EXPECT_FALSE(tp_stackGroupMayResizeArtboard(inArtboard)) << "a plain artboard";

  auto offPage = std::make_shared<sketch::MSSymbolMaster>();
  auto offPageStack = std::make_shared<Group>();
  offPage->addLayer(offPageStack);
  EXPECT_FALSE(tp_stackGroupMayResizeArtboard(offPageStack)) << "not on a page";
}

TEST_F(StackPassTest, SelectionOfTheLayerOrAnAncestorCounts) {
  auto group = add<Group>(artboardOfWidth(1000), "Group", {0, 0, 100, 100});
  auto child = item(group, {0, 0, 10, 10});
  EXPECT_FALSE(tp_isSelectedOrParentSelected(child));
  // Selecting the group counts for its child, but selecting the child does not count for the
  // group.
  select({group});
  EXPECT_TRUE(tp_isSelectedOrParentSelected(child));
  select({child});
  EXPECT_TRUE(tp_isSelectedOrParentSelected(child));
  EXPECT_FALSE(tp_isSelectedOrParentSelected(group));
}

TEST_F(StackPassTest, RecursiveRefreshStartsAtTheOutermostOfNestedStacks) {
  auto outer = stack({0, 0, 500, 500}, 0, 10);
  auto inner = stackIn(outer, {0, 0, 400, 100}, 1, 10);
  // Groups not fitted to their layers yet; only a walk that reaches them
  // fits them.
  auto deep = add<Group>(inner, "Deep", {0, 0, 300, 300});
  auto deepChild = item(deep, {20, 20, 30, 30});
  auto sibling = add<Group>(outer, "Sibling", {0, 200, 300, 300});
  item(sibling, {10, 10, 40, 40});
  auto text = add<sketch::MSTextLayer>(sibling, "Text", {0, 0, 10, 17});
  text->setTextBehaviour(static_cast<int>(sketch::TextBehaviour::Fixed));
  text->setStringValue("abc");
  text->setFrame({0, 0, 100, 17});

  // Starting from the deep group, the update reaches the outer stack and walks down from it. The
  // deep group fits its child to 30 x 30. The sibling fits the 40 x 40 item at 10 and the 100-wide
  // text to 100 x 50.
  zeltoUpdateFrameRecursive(deep);
  EXPECT_EQ(deep->frame().size(), (gfx::Size{30, 30}));
  EXPECT_EQ(sibling->frame().size(), (gfx::Size{100, 50})) << "reached from the outer stack";

  LayerList visited;
  // The visited list starts with the outer stack and includes the deep group's child.
  zeltoUpdateFrameRecursive(deep, visited);
  EXPECT_EQ(visited.front(), outer);
  EXPECT_NE(std::find(visited.begin(), visited.end(), deepChild), visited.end());
}

}  // namespace
}  // namespace zelto::test
