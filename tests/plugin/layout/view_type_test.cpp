/*
 * Checks the view-type helpers on layers in a test document. It covers storing and clearing a view
 * type, the constraints a table stashes for its children and gives back, arranging layers in rows
 * and grids, the auto-width flag of text layers, and the two passes that adjust a stack item's
 * constraints. Most tests run a table of cases in a loop, with SCOPED_TRACE naming the failing
 * case. The grid test relies on rowOf putting every item at y 0.
 */
#include "plugin/layout/view_type.h"

#include <vector>

#include "plugin/layout/layer_constraints.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_constraints.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/plugin/layout/layout_fixture.h"

namespace zelto::test {
namespace {

using sketch::MSLayer;
using sketch::MSLayerGroup;

class ViewTypeTest : public StoredValuesTest {
 protected:
  // `count` layers of 10 × 10 in one row, 20 apart, in a new group.
  std::shared_ptr<MSLayerGroup> rowOf(int count) {
    auto group = add<MSLayerGroup>(artboard, "Container", {0, 0, 400, 300});
    for (int i = 0; i < count; ++i) add(group, "Item " + std::to_string(i), {20.0 * i, 0, 10, 10});
    return group;
  }
};

TEST_F(ViewTypeTest, TheViewTypeIsStoredOnTheLayerAndClearedAsEmpty) {
  EXPECT_EQ(tp_viewType(box), std::nullopt);
  setTp_viewType(box, "TDModelView");
  EXPECT_EQ(tp_viewType(box), "TDModelView");
  EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, box), rt::Value("TDModelView"));
  // Clearing writes an empty string instead of removing the key, and the getter reads that empty
  // string back as no value.
  setTp_viewType(box, std::nullopt);
  EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, box), rt::Value(""));
  EXPECT_EQ(tp_viewType(box), std::nullopt);
}

TEST_F(ViewTypeTest, ATableKeepsItsChildrensConstraintsAsideUntilItStopsBeingOne) {
  auto table = add<MSLayerGroup>(artboard, "Table", {0, 0, 300, 200});
  auto constrained = add(table, "Constrained", {10, 20, 100, 50});
  // A set matching the child's frame (left 10, width 100), checked later for coming back
  // unchanged.
  auto own = setOf({{&Set::left, 0, 10}, {&Set::width, 0, 100}});
  setTp_constraints(constrained, own);
  auto plain = add(table, "Plain", {0, 100, 300, 40});

  setTp_viewType(table, "TDModelStackView");
  // As a stack, the table gives an unconstrained child no stored constraints.
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", plain).isNull());

  setTp_viewType(table, "TDModelTableView");
  for (const auto& cell : {constrained, plain}) {
    SCOPED_TRACE(cell->name());
    // Each cell's stored base pins top, left, right and height and leaves width off; plain's
    // height constant is its frame height, 40.
    auto set = storedBase(cell);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->top->enabled && set->left->enabled && set->right->enabled && set->height->enabled);
    EXPECT_FALSE(set->width->enabled);
  }
  EXPECT_EQ(storedBase(plain)->height->constant, 40);

  // Staying a table stashes nothing again.
  setTp_viewType(table, "TDModelTableView");

  setTp_viewType(table, std::nullopt);
  EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, table), rt::Value(""));
  // Dropping the view type gives the constrained child its own set back and leaves the plain child
  // with none, as before the table.
  auto restored = storedBase(constrained);
  ASSERT_TRUE(restored);
  expectSameMembers(*restored, *own, false);
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", plain).isNull());
}

TEST_F(ViewTypeTest, ArrangingPlacesLayersInRows) {
  struct Case {
    const char* name;
    std::vector<gfx::Rect> frames;
    int itemsPerRow;
    float gap;
    std::vector<gfx::Point> expected;  // origins, in the order of `frames`
  };
  // itemsPerRow 0 groups rows by position, a positive value fixes the row length, and a negative
  // one puts every layer in one row. Within a row, each x is the previous x plus its width plus
  // gap, and the next row starts at the previous row's top plus its tallest height plus gap.
  for (const auto& c : {
           // Here y 0 and 10 share the first row and y 900 and 905 the second; x goes 0, then 0 +
           // 100 + 100 = 200, and the second row starts at 600 + 100 = 700.
           Case{"two rough rows by position",
                {{0, 0, 100, 600}, {200, 10, 100, 500}, {0, 900, 100, 300}, {300, 905, 100, 200}},
                0,
                100,
                {{0, 0}, {200, 0}, {0, 700}, {200, 700}}},
           Case{"two per row",
                {{0, 0, 10, 10}, {20, 0, 10, 10}, {40, 0, 10, 10}, {60, 0, 10, 10}, {80, 0, 10, 10}},
                2,
                5,
                {{0, 0}, {15, 0}, {0, 15}, {15, 15}, {0, 30}}},
           Case{"one row whatever the positions",
                {{5, 0, 10, 10}, {5, 20, 10, 30}, {5, 60, 10, 10}},
                -1,
                5,
                {{5, 0}, {20, 0}, {35, 0}}},
           Case{"reading order, left to right on one line",
                {{60, 0, 10, 10}, {30, 0, 10, 10}, {0, 0, 10, 10}},
                0,
                5,
                {{30, 0}, {15, 0}, {0, 0}}},
           Case{"a new row by position sizes from the tallest so far",
                {{0, 0, 10, 40}, {50, 0, 10, 10}, {0, 25, 10, 10}},
                0,
                5,
                {{0, 0}, {15, 0}, {0, 45}}},
       }) {
    SCOPED_TRACE(c.name);
    auto page = document->documentData()->addPage();
    std::vector<std::shared_ptr<MSLayer>> layers;
    for (const auto& frame : c.frames) layers.push_back(add<sketch::MSArtboardGroup>(page, "Screen", frame));

    tp_arrangeLayersWithPadding(page, c.gap, c.itemsPerRow);
    for (std::size_t i = 0; i < layers.size(); ++i) {
      // Only origins move. In the reading-order case the layers are placed by x, so layer 2 stays
      // at 0, layer 1 moves to 15 and layer 0 to 30; in the last case y 25 starts a new row at 40
      // + 5 = 45.
      EXPECT_EQ(layers[i]->frame().origin(), c.expected[i]) << "layer " << i;
      EXPECT_EQ(layers[i]->frame().size(), c.frames[i].size());
    }
  }
  // An empty page must be arranged without error.
  tp_arrangeLayersWithPadding(document->documentData()->addPage(), 100, 0);  // nothing to arrange
}

TEST_F(ViewTypeTest, TheGridTakesARowLengthThatSuitsTheCount) {
  struct Case {
    int count, maxInRow, minInRow;
    int expectedInFirstRow;
  };
  // The expected lengths follow one order: from the maximum down, a length that divides the count
  // wins; failing that, the first length whose last row reaches the minimum; failing that, the
  // maximum. For example, 6 with a maximum of 4 takes 3, a divisor, before 4, which leaves 2.
  for (const auto& c : {
           Case{12, 5, 2, 4},  // 4 divides 12
           Case{7, 5, 2, 5},   // nothing divides 7; 5 leaves 2, the minimum
           Case{7, 5, 3, 4},   // 5 leaves 2, 4 leaves 3
           Case{5, 3, 3, 3},   // 3 leaves 2: the maximum
           Case{6, 4, 0, 3},   // a minimum below 1: lengths down to 1 are tried
           Case{6, 3, 5, 3},   // an empty range: the maximum
           Case{6, 0, 0, 6},   // no length to try: 0 arranges by position
           Case{6, 0, 2, 6},
           Case{6, -1, -5, 6},  // below 0: one row
       }) {
    SCOPED_TRACE(testing::Message() << c.count << " layers, max " << c.maxInRow << ", min " << c.minInRow);
    auto container = rowOf(c.count);
    tp_arrangeLayersInGridWithPadding(container, 5, c.maxInRow, c.minInRow);
    int inFirstRow = 0;
    // Since every item starts at y 0, the items still there after arranging are the first row.
    for (const auto& layer : container->layers()) inFirstRow += layer->frame().y == 0 ? 1 : 0;
    EXPECT_EQ(inFirstRow, c.expectedInFirstRow);
  }
  // An empty group must be arranged without error.
  tp_arrangeLayersInGridWithPadding(rowOf(0), 5, 0, 0);
}

TEST_F(ViewTypeTest, TextLayersRememberTheirAutomaticWidth) {
  auto text = add<sketch::MSTextLayer>(artboard, "Text");
  EXPECT_TRUE(tp_isTextLayer(text));
  EXPECT_FALSE(tp_isTextLayer(box));
  EXPECT_FALSE(tp_isTextLayer(nullptr));

  EXPECT_FALSE(tp_isAutoWidth(text));
  tp_storeTextAutoWidth(text);
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("isAutoWidth", text), rt::Value(true));
  EXPECT_TRUE(tp_isAutoWidth(text));
  // With text behaviour set to 1, storing again records false.
  text->setTextBehaviour(1);
  tp_storeTextAutoWidth(text);
  EXPECT_FALSE(tp_isAutoWidth(text));

  // A non-text layer gets no isAutoWidth entry at all.
  tp_storeTextAutoWidth(box);
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("isAutoWidth", box).isNull());
}

TEST_F(ViewTypeTest, StackItemsLoseWhatTheStackDecidesBeforeALayout) {
  struct Case {
    const char* name;
    int stackType;
    std::vector<Member> members;
    std::vector<Member> expected;  // null: nothing stored
    bool stored;
  };
  for (const auto& c : {
           Case{"nothing placing it", 0, {{&Set::height, 0.5f, 20}, {&Set::minHeight, 0, 10}}, {}, false},
           Case{"vertical stack",
                0,
                {{&Set::top, 0.1f, 5},
                 {&Set::left, 0, 3},
                 {&Set::height, 0.5f, 20},
                 {&Set::minHeight, 0, 10},
                 {&Set::maxHeight, 0, 100},
                 {&Set::width, 0.3f, 7},
                 {&Set::minWidth, 0, 5}},
                {{&Set::top, 0, 5, false},
                 {&Set::left, 0, 3, false},
                 {&Set::height, 0.5f, 0},
                 {&Set::minHeight, 0, 10, false},
                 {&Set::maxHeight, 0, 100, false},
                 {&Set::width, 0.3f, 7},
                 {&Set::minWidth, 0, 5}},
                true},
           Case{"horizontal stack",
                1,
                {{&Set::centerHorizontally, 0, 4},
                 {&Set::bottom, 0.2f, 0},
                 {&Set::width, 0, 40},
                 {&Set::maxWidth, 0, 60},
                 {&Set::height, 0.5f, 20}},
                {{&Set::centerHorizontally, 0, 4, false},
                 {&Set::bottom, 0, 0, false},
                 {&Set::width, 0, 40},
                 {&Set::maxWidth, 0, 60, false},
                 {&Set::height, 0.5f, 20}},
                true},
       }) {
    SCOPED_TRACE(c.name);
    auto item = add(artboard, "Item", {0, 0, 50, 50});
    // The set goes into the model properties as a dictionary rather than through
    // setTp_constraints.
    TPHostAccess::setZeltoModelProperty("constraints", setOf(c.members)->toDictionary(), item);

    // In the vertical case, top, left, minHeight and maxHeight come back with false as their
    // fourth field, and top's 0.1 share becomes 0. Height keeps its 0.5 share but loses its 20
    // points, and the width members stay. The horizontal case does the same to centerHorizontally,
    // bottom and maxWidth, with bottom's 0.2 share also going to 0.
    tp_removeBadModelConstraints(item, nullptr, c.stackType);
    // When nothing is stored, the members the case started with are expected.
    auto expected = setOf(c.stored ? c.expected : c.members);
    expectSameMembers(*tp_constraintsIfExist(item), *expected);
    auto stored = storedBase(item);
    ASSERT_TRUE(stored);
    expectSameMembers(*stored, *expected, false);
  }
  tp_removeBadModelConstraints(add(artboard, "Bare"), nullptr, 0);  // no set: nothing happens
}

TEST_F(ViewTypeTest, StackItemSizesAreAdjustedInPlace) {
  // Item in a 200 × 100 group.
  struct Case {
    const char* name;
    int stackType;
    gfx::Rect frame;
    std::vector<Member> members;
    std::vector<Member> expected;
  };
  for (const auto& c : {
           // A vertical item covering the group's full width of 200 from x 0 gets its width share
           // raised from 0.5 to 1. The share stays when minWidth or maxWidth already equals the
           // spanned width (200, or 210 from x -5), or when the frame starts at x 10.
           Case{"vertical, spanning the width at a share", 0, {0, 10, 200, 20}, {{&Set::width, 0.5f, 0}},
                {{&Set::width, 1, 0}}},
           Case{"vertical, spanning the width at its minimum", 0, {0, 10, 200, 20},
                {{&Set::width, 0.5f, 0}, {&Set::minWidth, 0, 200}}, {{&Set::width, 0.5f, 0}, {&Set::minWidth, 0, 200}}},
           Case{"vertical, spanning the width at its maximum", 0, {-5, 10, 210, 20},
                {{&Set::width, 0.5f, 0}, {&Set::maxWidth, 0, 210}}, {{&Set::width, 0.5f, 0}, {&Set::maxWidth, 0, 210}}},
           Case{"vertical, not spanning", 0, {10, 10, 190, 20}, {{&Set::width, 0.5f, 0}}, {{&Set::width, 0.5f, 0}}},
           Case{"horizontal, spanning the height at a share", 1, {10, 0, 20, 100}, {{&Set::height, 0.3f, 0}},
                {{&Set::height, 1, 0}}},
           Case{"horizontal ignores spanning the width", 1, {0, 10, 200, 20}, {{&Set::width, 0.5f, 3}},
                {{&Set::width, 0.5f, 0}}},
           Case{"sizes without a value take the frame", 0, {10, 10, 30, 20},
                {{&Set::width, 0, 0}, {&Set::height, 0, 0}}, {{&Set::width, 0, 30}, {&Set::height, 0, 20}}},
           Case{"vertical: a height share has no points", 0, {10, 10, 30, 20}, {{&Set::height, 0.4f, 12}},
                {{&Set::height, 0.4f, 0}}},
           Case{"vertical: a width share keeps its points", 0, {10, 10, 30, 20}, {{&Set::width, 0.4f, 12}},
                {{&Set::width, 0.4f, 12}}},
       }) {
    SCOPED_TRACE(c.name);
    auto group = add<MSLayerGroup>(artboard, "Stack", {0, 0, 200, 100});
    auto item = add(group, "Item", c.frame);
    // Along the stack's axis a size share drops its points (vertical height 12 to 0, horizontal
    // width 3 to 0), while across it a share keeps them (vertical width 12); a size with neither
    // share nor points takes the frame, 30 by 20.
    auto set = setOf(c.members);
    // The pass changes the set in place and writes nothing to the layer.
    tp_fixBadModelConstraints(item, set, c.stackType);
    expectSameMembers(*set, *setOf(c.expected));
    EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", item).isNull());
  }
}

}  // namespace
}  // namespace zelto::test
