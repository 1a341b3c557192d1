/*
 * Checks how a group's stack settings are stored as model properties, read back with defaults, and
 * guessed from the children's frames. Each test builds layers through the StackTest helpers and
 * then calls the stack functions directly. Table-driven tests loop over Case rows under
 * SCOPED_TRACE so that a failing row is named. Making and unmaking a stack is checked through the
 * view-type key. Layer-local flags are checked against the fixture's record of document writes.
 * The direction, spacing and alignment guesses and the spacing application are traced with small
 * worked frames.
 */
#include "plugin/layout/stack_settings.h"

#include "plugin/model/constraint.h"
#include "tests/plugin/layout/stack_fixture.h"

namespace zelto::test {
namespace {

// Adds groupWith, which builds a test group with children in a single call.
class StackSettingsTest : public StackTest {
 protected:
  // A plain group on a new artboard holding rectangles with these frames.
  std::shared_ptr<Group> groupWith(gfx::Rect frame, std::initializer_list<gfx::Rect> children) {
    // Children are added in list order, and that becomes the host order that the guesses and
    // spacing functions later read.
    auto group = add<Group>(artboardOfWidth(1000), "Group", frame);
    for (const auto& child : children) item(group, child);
    return group;
  }
};

// Three 50×20 frames side by side with 10-point gaps along x (0–50, 60–110, 120–170).
const gfx::Rect kRow[] = {{0, 0, 50, 20}, {60, 0, 50, 20}, {120, 0, 50, 20}};
// The same frames stacked along y with 10-point gaps (0–20, 30–50, 60–80).
const gfx::Rect kColumn[] = {{0, 0, 50, 20}, {0, 30, 50, 20}, {0, 60, 50, 20}};

// Expected values use 1 for side by side and 0 for stacked, as the two guess-only rows show.
TEST_F(StackSettingsTest, DirectionComesFromStackTypeThenTheLegacyKeyThenTheGuess) {
  struct Case {
    const char* name;
    rt::Value stackType, legacyType;
    bool row;  // children side by side, else stacked
    std::int32_t expected;
  };
  for (const auto& c : {
           Case{"stored direction", 1, rt::Value(), false, 1},
           Case{"stored wins over the legacy key", 0, 1, true, 0},
           Case{"legacy key alone", rt::Value(), 1, false, 1},
           Case{"unsigned -1 reads back signed", rt::Value(4294967295LL), rt::Value(), false, -1},
           Case{"nothing stored, children side by side", rt::Value(), rt::Value(), true, 1},
           Case{"nothing stored, children stacked", rt::Value(), rt::Value(), false, 0},
       }) {
    // Names the row in any failure message from the loop body.
    SCOPED_TRACE(c.name);
    const gfx::Rect* frames = c.row ? kRow : kColumn;
    auto group = groupWith({0, 0, 200, 200}, {frames[0], frames[1], frames[2]});
    // Writing a default rt::Value leaves that key unset, so the rows without a stored value fall
    // through to the legacy key or to the guess.
    TPHostAccess::setZeltoModelProperty("stackType", c.stackType, group);
    TPHostAccess::setZeltoModelProperty("type", c.legacyType, group);
    // In the unsigned row, 4294967295 is read back as the 32-bit signed value -1.
    EXPECT_EQ(tp_stackGroupType(group), c.expected);
  }
}

// With nothing stored, align and spacing read 0 and both booleans read false; the setters then
// write under the keys checked below.
TEST_F(StackSettingsTest, SettingsAreStoredWithTheirKeysAndReadBackWithDefaults) {
  auto group = groupWith({0, 0, 100, 100}, {});
  EXPECT_EQ(tp_stackGroupAlign(group), 0);
  EXPECT_EQ(tp_stackGroupSpacing(group), 0);
  EXPECT_FALSE(tp_stackGroupIsCollapsing(group));
  EXPECT_FALSE(tp_stackGroupResizesContainer(group));

  setTp_stackGroupType(group, -1);
  setTp_stackGroupAlign(group, 3);
  setTp_stackGroupSpacing(group, -2.5f);
  setTp_stackGroupIsCollapsing(group, true);
  setTp_stackGroupResizesContainer(group, true);
  // -1 is stored as its unsigned 32-bit value 4294967295, the same value that the direction test
  // reads back as -1.
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("stackType", group), rt::Value(4294967295LL));
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("align", group), rt::Value(3));
  // The float spacing -2.5 is stored as the double -2.5.
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("spacing", group), rt::Value(-2.5));
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("isCollapsing", group), rt::Value(true));
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("resizesContainer", group), rt::Value(true));
  EXPECT_EQ(tp_stackGroupType(group), -1);
  EXPECT_EQ(tp_stackGroupAlign(group), 3);
  EXPECT_EQ(tp_stackGroupSpacing(group), -2.5f);
  EXPECT_TRUE(tp_stackGroupIsCollapsing(group));
  EXPECT_TRUE(tp_stackGroupResizesContainer(group));
}

// The vertical and horizontal size stashes are separate keys, and each holds an ordered array of
// constraint dictionaries.
TEST_F(StackSettingsTest, SizeStashesRoundTripAsModelDictionaries) {
  auto child = item(artboard, {0, 0, 10, 10});
  EXPECT_TRUE(tp_stashedVerticalStackSize(child).empty());
  EXPECT_TRUE(tp_stashedHorizontalStackSize(child).empty());

  auto width = TDModel::create<TDModelConstraint>();
  width->enabled = true;
  width->multiplier = 0.5f;
  auto height = TDModel::create<TDModelConstraint>();
  height->constant = 40;
  // The first member is enabled with multiplier 0.5 and the second has constant 40, so the order
  // and each field can be checked on the way back.
  setTp_stashedVerticalStackSize(child, {width, height});

  rt::Value stored = TPHostAccess::getZeltoModelProperty("stashedSizeV", child);
  ASSERT_EQ(stored.size(), 2u);
  // Each array element must equal the constraint's own toDictionary output, so the stash holds no
  // wrapper around it.
  EXPECT_EQ(stored.at(0), width->toDictionary());
  EXPECT_EQ(stored.at(1), height->toDictionary());
  auto back = tp_stashedVerticalStackSize(child);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_TRUE(back[0]->enabled);
  EXPECT_EQ(back[0]->multiplier, 0.5f);
  EXPECT_EQ(back[1]->constant, 40);
  // Writing the vertical stash must not touch the horizontal one.
  EXPECT_TRUE(tp_stashedHorizontalStackSize(child).empty());

  // The reversed order checks that the horizontal stash keeps its own order, with the constant-40
  // member first.
  setTp_stashedHorizontalStackSize(child, {height, width});
  ASSERT_EQ(tp_stashedHorizontalStackSize(child).size(), 2u);
  EXPECT_EQ(tp_stashedHorizontalStackSize(child)[0]->constant, 40);
}

TEST_F(StackSettingsTest, InMemoryFlagsLiveOnTheLayerObjectOnly) {
  auto group = groupWith({0, 0, 100, 100}, {});
  auto other = groupWith({0, 0, 100, 100}, {});
  // Clears the writes made while building both groups, so the check below sees only the flag
  // setters.
  writes.clear();

  setTp_stackGroupIsFlippingDirection(group, true);
  setTp_stackGroupForceToFlowOnDirection(group, true);
  setTp_stackGroupWeightDirtyFlag(group, true);
  setTp_stackGroupIsCalculatingSize(group, true);
  setTp_stackGroupLastCalculatedFrame(group, {1, 2, 3, 4});

  EXPECT_TRUE(tp_stackGroupIsFlippingDirection(group));
  EXPECT_TRUE(tp_stackGroupForceToFlowOnDirection(group));
  EXPECT_TRUE(tp_stackGroupWeightDirtyFlag(group));
  EXPECT_TRUE(tp_stackGroupIsCalculatingSize(group));
  EXPECT_EQ(tp_stackGroupLastCalculatedFrame(group), gfx::Rect(1, 2, 3, 4));
  // None of these setters may record a document write.
  EXPECT_TRUE(writes.empty()) << "flags are never stored in the document";

  // A second group keeps every default, false and an empty rect, so the flags belong to each layer
  // object.
  EXPECT_FALSE(tp_stackGroupIsFlippingDirection(other));
  EXPECT_FALSE(tp_stackGroupForceToFlowOnDirection(other));
  EXPECT_FALSE(tp_stackGroupWeightDirtyFlag(other));
  EXPECT_FALSE(tp_stackGroupIsCalculatingSize(other));
  EXPECT_EQ(tp_stackGroupLastCalculatedFrame(other), gfx::Rect());

  // A flag can be turned off again after being set.
  setTp_stackGroupWeightDirtyFlag(group, false);
  EXPECT_FALSE(tp_stackGroupWeightDirtyFlag(group));
}

// Making a stack writes the view type and guesses every setting from the kRow children in a 170×30
// group.
TEST_F(StackSettingsTest, MakingAStackStoresTheViewTypeAndGuessedSettings) {
  auto group = groupWith({0, 0, 170, 30}, {kRow[0], kRow[1], kRow[2]});
  tp_setAsStackGroup(group);

  EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, group), rt::Value("TDModelStackView"));
  EXPECT_TRUE(tp_isStackGroup(group));
  // stackType is stored as 1 because the children lie side by side.
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("stackType", group), rt::Value(1));
  // Spacing is (170 - 3×50) / 2 = 10.
  EXPECT_EQ(tp_stackGroupSpacing(group), 10);
  // Alignment is 5 because every child starts at y 0 and ends at 20, short of the group's height
  // of 30.
  EXPECT_EQ(tp_stackGroupAlign(group), 5) << "all at the top, none at the bottom";
  EXPECT_TRUE(tp_stackGroupIsCollapsing(group));
  EXPECT_TRUE(tp_stackGroupResizesContainer(group));
}

// Unmaking clears the view type but leaves the stored settings, and making the stack again
// replaces them with fresh guesses.
TEST_F(StackSettingsTest, UnmakingKeepsTheSettingsAndMakingAgainGuessesAfresh) {
  auto group = groupWith({0, 0, 170, 30}, {kRow[0], kRow[1], kRow[2]});
  tp_setAsStackGroup(group);
  tp_unsetAsStackGroup(group);

  EXPECT_FALSE(tp_isStackGroup(group));
  EXPECT_TRUE(TPHostAccess::valueForKey(kViewTypeKey, group).isNull());
  EXPECT_EQ(tp_stackGroupSpacing(group), 10);
  EXPECT_EQ(tp_stackGroupAlign(group), 5);

  // Stacked as a column now: the new guesses replace the kept settings.
  auto layers = group->layers();
  // Moves the children, in host order, onto the kColumn frames.
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i]->setFrame(kColumn[i]);
  group->setFrame({0, 0, 50, 100});
  tp_setAsStackGroup(group);
  EXPECT_EQ(tp_stackGroupType(group), 0);
  // Spacing is (100 - 3×20) / 2 = 20.
  EXPECT_EQ(tp_stackGroupSpacing(group), 20);
  // Every child is 50 wide in a 50-wide group, so it touches both edges, which gives 0 just as
  // "all at the top and the bottom" does in the alignment test.
  EXPECT_EQ(tp_stackGroupAlign(group), 0) << "children fill the width";
}

// The outer stack is vertical with spacing 10 and the inner stack is 20 high at y 0, so the
// sibling moves from 100 to 20 + 10 = 30 once the outer stack lays out again.
TEST_F(StackSettingsTest, UnmakingLaysTheParentOut) {
  auto outer = stack({0, 0, 200, 200}, 0, 10);
  auto inner = stackIn(outer, {0, 0, 50, 20}, 0);
  item(inner, {0, 0, 50, 20});
  auto sibling = item(outer, {0, 100, 50, 20});
  tp_unsetAsStackGroup(inner);
  EXPECT_FALSE(tp_isStackGroup(inner));
  EXPECT_EQ(sibling->frame().y, 30) << "the outer stack placed its items again";
}

// Making a rectangle into a stack writes nothing, and unmaking a group whose view type is not a
// stack leaves that view type alone.
TEST_F(StackSettingsTest, OnlyGroupsBecomeStacksAndOnlyStacksStopBeingOne) {
  auto rectangle = item(artboard, {0, 0, 10, 10});
  tp_setAsStackGroup(rectangle);
  EXPECT_FALSE(tp_isStackGroup(rectangle));
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("isCollapsing", rectangle).isNull());

  auto group = groupWith({0, 0, 100, 100}, {});
  TPHostAccess::setValue("TDModelTableView", kViewTypeKey, group);
  tp_unsetAsStackGroup(group);
  EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, group), rt::Value("TDModelTableView"));
}

// The guess picks vertical for zero or one child and whenever the two gap sums are equal.
TEST_F(StackSettingsTest, DirectionGuessComparesGapSums) {
  struct Case {
    const char* name;
    std::vector<gfx::Rect> children;
    bool vertical;
  };
  for (const auto& c : {
           Case{"no children", {}, true},
           Case{"one child", {{50, 0, 10, 10}}, true},
           Case{"side by side", {kRow[0], kRow[1], kRow[2]}, false},
           Case{"stacked", {kColumn[0], kColumn[1], kColumn[2]}, true},
           Case{"side by side in host order reversed", {kRow[2], kRow[0], kRow[1]}, false},
           Case{"equal gap sums", {{0, 0, 10, 10}, {20, 20, 10, 10}}, true},
       }) {
    SCOPED_TRACE(c.name);
    auto group = add<Group>(artboardOfWidth(1000), "Group", {0, 0, 200, 200});
    for (const auto& frame : c.children) item(group, frame);
    EXPECT_EQ(tp_stackGroupGuessIsVertical(group), c.vertical);
  }
}

// The guess is the group's length minus the children's lengths, divided by the number of gaps. A
// negative result becomes 0, and a single child gets the whole free length.
TEST_F(StackSettingsTest, SpacingGuessSharesTheFreeLengthRoundedHalvesToEven) {
  struct Case {
    const char* name;
    int type;
    double length;  // of the group along the direction
    std::vector<double> lengths;
    float expected;
  };
  for (const auto& c : {
           Case{"vertical 100 with 20, 30, 30", 0, 100, {20, 30, 30}, 10},
           Case{"overlapping children give 0, not -10", 0, 100, {40, 40, 40}, 0},
           Case{"a single child gives the free length", 0, 100, {30}, 70},
           Case{"no children", 0, 100, {}, 0},
           Case{"2.5 rounds to 2", 0, 65, {20, 20, 20}, 2},
           Case{"3.5 rounds to 4", 0, 67, {20, 20, 20}, 4},
           Case{"horizontal uses widths", 1, 130, {20, 30, 40}, 20},
       }) {
    SCOPED_TRACE(c.name);
    bool horizontal = c.type == 1;
    // The cross-axis sizes, 500 for the group and 999 for each child, play no part in the spacing
    // guess.
    auto group = add<Group>(artboardOfWidth(1000), "Group",
                            horizontal ? gfx::Rect(0, 0, c.length, 500) : gfx::Rect(0, 0, 500, c.length));
    for (double length : c.lengths)
      item(group, horizontal ? gfx::Rect(0, 0, length, 999) : gfx::Rect(0, 0, 999, length));
    EXPECT_EQ(tp_stackGroupGuessSpacingForType(group, c.type), c.expected);
  }
}

// The codes seen here are 5 (all at the top), 4 (all at the bottom), 2 (all at the left) and 3
// (all at the right). Children touching both edges, mixed placements and no children all give 0.
TEST_F(StackSettingsTest, AlignmentGuessRoundsHalvesAwayFromZero) {
  struct Case {
    const char* name;
    int type;
    double crossLength;  // the group's width (vertical) or height (horizontal)
    std::vector<std::pair<double, double>> children;  // cross position and length
    std::int32_t expected;
  };
  for (const auto& c : {
           Case{"no children", 0, 200, {}, 0},
           Case{"horizontal, all at the top", 1, 100, {{0, 20}, {0, 40}}, 5},
           Case{"horizontal, all at the top and the bottom", 1, 100, {{0, 100}, {0, 100}}, 0},
           Case{"horizontal, all at the bottom", 1, 100, {{80, 20}, {60, 40}}, 4},
           Case{"vertical, all at the left", 0, 200, {{0, 20}, {0.4, 40}}, 2},
           Case{"vertical, 0.5 is not at the left", 0, 200, {{0, 20}, {0.5, 40}}, 0},
           Case{"vertical, ending at 199.6 is right", 0, 200, {{100, 99.6}, {149.6, 50}}, 3},
           Case{"vertical, a fractional width is never matched", 0, 200.5, {{100, 100.5}, {150, 50.5}}, 0},
           Case{"vertical, 200.5 rounds up to 201", 0, 201, {{100, 100.5}, {150, 50.5}}, 3},
           Case{"mixed", 0, 200, {{0, 20}, {180, 20}}, 0},
       }) {
    SCOPED_TRACE(c.name);
    bool horizontal = c.type == 1;
    auto group = add<Group>(artboardOfWidth(1000), "Group",
                            horizontal ? gfx::Rect(0, 0, 500, c.crossLength) : gfx::Rect(0, 0, c.crossLength, 500));
    // position is the offset across the main axis: y for a horizontal stack and x for a vertical
    // one.
    for (const auto& [position, length] : c.children)
      item(group, horizontal ? gfx::Rect(0, position, 10, length) : gfx::Rect(position, 0, length, 10));
    EXPECT_EQ(tp_stackGroupGuessAlignForType(group, c.type), c.expected);
  }
}

// The level counts the layer and each ancestor: 1 for a layer with no parent, 2 on a page, and 4
// for a rectangle in a group on an artboard on a page.
TEST_F(StackSettingsTest, NestingLevelCountsTheLayerAndEveryGroupAbove) {
  auto loose = std::make_shared<sketch::MSRectangleShape>();
  EXPECT_EQ(tp_nestingLevel(loose), 1);
  auto onPage = add<sketch::MSRectangleShape>(page, "On page");
  EXPECT_EQ(tp_nestingLevel(onPage), 2);
  auto group = add<Group>(artboard, "Group");
  auto deep = item(group, {0, 0, 10, 10});
  EXPECT_EQ(tp_nestingLevel(artboard), 2);
  EXPECT_EQ(tp_nestingLevel(deep), 4);
}

// Each gap is the next child's start minus the previous child's end, taken in the given order. All
// gaps must match, or the result is -1.
TEST_F(StackSettingsTest, CurrentSpacingIsTheOneGapOrMinusOne) {
  struct Case {
    const char* name;
    int type;
    std::vector<gfx::Rect> ordered;
    float expected;
  };
  for (const auto& c : {
           Case{"equal gaps", 0, {{0, 0, 10, 20}, {0, 30, 10, 20}, {0, 60, 10, 20}}, 10},
           Case{"one gap differs", 0, {{0, 0, 10, 20}, {0, 30, 10, 20}, {0, 61, 10, 20}}, -1},
           Case{"overlap is a negative gap", 0, {{0, 0, 10, 20}, {0, 15, 10, 20}}, -5},
           Case{"horizontal reads x", 1, {{0, 0, 20, 10}, {25, 0, 20, 10}}, 5},
           Case{"one child gives the stored spacing", 0, {{0, 0, 10, 20}}, 7},
       }) {
    SCOPED_TRACE(c.name);
    auto group = stack({0, 0, 200, 200}, c.type, 7);
    LayerList ordered;
    for (const auto& frame : c.ordered) ordered.push_back(item(group, frame));
    EXPECT_EQ(tp_stackGroupCurrentSpacing(group, ordered), c.expected);
  }
}

// Children are placed in order along the axis, each one the spacing past the previous end, and the
// group is then fitted to them.
TEST_F(StackSettingsTest, ApplyingSpacingMovesChildrenAlongTheAxisAndFitsTheGroup) {
  struct Case {
    const char* name;
    int type;
    float spacing;
    std::vector<double> expected;  // positions along the axis after the fit, in host order
  };
  for (const auto& c : {
           Case{"vertical, whole", 0, 10, {0, 60, 30}},
           Case{"vertical, a fraction rounds up", 0, 10.4f, {0, 62, 31}},
           Case{"vertical, negative", 0, -5, {0, 30, 15}},
           Case{"horizontal, equal x keep the host order", 1, 10, {0, 30, 60}},
       }) {
    SCOPED_TRACE(c.name);
    auto group = add<Group>(artboardOfWidth(1000), "Group", {100, 100, 300, 300});
    // Host order differs from the order along y.
    auto first = item(group, {5, 0, 20, 20});
    auto third = item(group, {5, 100, 20, 20});
    auto second = item(group, {5, 50, 20, 20});
    tp_stackGroupApplySpacing(group, c.spacing, c.type);
    std::vector<double> along;
    for (const auto& child : {first, third, second}) along.push_back(c.type == 1 ? child->frame().x : child->frame().y);
    EXPECT_EQ(along, c.expected);
    if (c.type == 1) {
      EXPECT_EQ(third->frame().y, 100) << "the other axis stays";
    }
    // The children sit at x 5 inside a group at x 100, so fitting moves the group's origin to 105.
    EXPECT_EQ(group->frame().x, 105) << "fitted to the children";
  }
}

// left ends at 20, so right goes to 20 + 4.5 = 24.5, rounded up to 25, and the group becomes 25 +
// 30 = 55 wide.
TEST_F(StackSettingsTest, ApplyingSpacingHorizontallySortsByX) {
  auto group = add<Group>(artboardOfWidth(1000), "Group", {0, 0, 300, 300});
  auto right = item(group, {100, 0, 30, 10});
  auto left = item(group, {0, 0, 20, 10});
  tp_stackGroupApplySpacing(group, 4.5f, 1);
  EXPECT_EQ(left->frame().x, 0);
  EXPECT_EQ(right->frame().x, 25);
  EXPECT_EQ(group->frame().width, 55);
}

}  // namespace
}  // namespace zelto::test
