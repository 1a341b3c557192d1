// The outline's rows: several selected at once, a delegate that sees a
// user's selection before it is applied, row views, and a row moved in
// place.
#include <gtest/gtest.h>

#include "platform/appkit/outline_view.h"

namespace appkit {
namespace {

using rt::Value;

// "a" holds 1 and 2, "b" holds 3, "c" nothing; the delegate drops row 0
// from every proposed selection.
class StatesListOutlineTree : public NSOutlineViewDataSource, public NSOutlineViewDelegate {
 public:
  // The root holds "a", "b" and "c".
  Value children(const Value& item) const {
    if (item.isNull()) return Value::arrayOf({"a", "b", "c"});
    if (item == Value("a")) return Value::arrayOf({1, 2});
    if (item == Value("b")) return Value::arrayOf({3});
    return Value::arrayOf();
  }
  long outlineViewNumberOfChildrenOfItem(NSOutlineView&, const Value& item) override {
    return static_cast<long>(children(item).size());
  }
  Value outlineViewChildOfItem(NSOutlineView&, long index, const Value& item) override {
    return children(item).at(static_cast<std::size_t>(index));
  }
  // Only items with children can expand, so "c" and the numbers cannot.
  bool outlineViewIsItemExpandable(NSOutlineView&, const Value& item) override { return !children(item).array().empty(); }
  std::shared_ptr<NSView> outlineViewViewForTableColumn(NSOutlineView&, const std::string&, const Value&) override {
    return std::make_shared<NSView>();
  }
  // Records each proposal and hands it back with row 0 removed.
  NSIndexSet outlineViewSelectionIndexesForProposedSelection(NSOutlineView&, const NSIndexSet& proposed) override {
    proposals.push_back(proposed);
    NSIndexSet kept = proposed;
    kept.erase(0);
    return kept;
  }
  // Top-level rows are 30 high; for the numbers 0 falls back to the outline's row height of 20, as
  // rectOfRow(1) shows.
  double outlineViewHeightOfRowByItem(NSOutlineView&, const Value& item) override { return item.isString() ? 30 : 0; }
  // Records each row that gets a row view.
  void outlineViewDidAddRowView(NSOutlineView&, NSTableRowView&, long row) override { added.push_back(row); }
  std::vector<NSIndexSet> proposals;
  std::vector<long> added;
};

TEST(StatesListOutlineStandInTest, UsersSelectThroughTheDelegateAndProgramsExtendDirectly) {
  auto tree = std::make_shared<StatesListOutlineTree>();
  auto owned = std::make_shared<NSOutlineView>(gfx::Rect{0, 0, 200, 300});  // row views need a shared parent
  NSOutlineView& outline = *owned;
  outline.setDataSource(tree);
  outline.setDelegate(tree);
  outline.setAllowsMultipleSelection(true);
  outline.setRowHeight(20);
  outline.reloadData();
  outline.expandItem("a", true);
  // Heights run a 30, 1 20, 2 20, b 30, c 30, so row 1 spans 30 to 50, y 55 falls in row 2, and y
  // 299 lies past the 130-point total.
  ASSERT_EQ(outline.numberOfRows(), 5);  // a 1 2 b c
  EXPECT_EQ(outline.rectOfRow(1), (gfx::Rect{0, 30, 200, 20}));
  EXPECT_EQ(outline.rowAtPoint({5, 55}), 2);
  EXPECT_EQ(outline.rowAtPoint({5, 299}), -1);

  EXPECT_TRUE(outline.clickRow(1));
  // Extending a click proposes {0, 1}; the delegate drops 0, leaving only row 1 selected.
  EXPECT_TRUE(outline.clickRow(0, true));
  EXPECT_EQ(tree->proposals.back(), (NSIndexSet{0, 1}));
  EXPECT_EQ(outline.selectedRowIndexes(), NSIndexSet{1});
  // Selecting from code skips the delegate and extends what is already selected.
  outline.selectRowIndexes(NSIndexSet{3, 4}, true);
  EXPECT_EQ(outline.selectedRowIndexes(), (NSIndexSet{1, 3, 4}));
  // selectedRow reports the highest selected row, 4, and then 3 once 4 is deselected.
  EXPECT_EQ(outline.selectedRow(), 4);
  outline.deselectRow(4);
  EXPECT_EQ(outline.selectedRow(), 3);

  // Layout makes a row view for every row and tells the delegate about each, in row order.
  outline.layout();
  EXPECT_EQ(tree->added, (std::vector<long>{0, 1, 2, 3, 4}));
  // Row views mirror the selection: row 3 is selected, row 0 never was.
  EXPECT_TRUE(outline.rowViewAtRow(3, false)->isSelected());
  EXPECT_FALSE(outline.rowViewAtRow(0, false)->isSelected());
  EXPECT_EQ(outline.rowViewAtRow(1, false)->numberOfColumns(), 1);
}

TEST(StatesListOutlineStandInTest, AMovedRowTakesItsChildrenAndSelectionAlong) {
  auto tree = std::make_shared<StatesListOutlineTree>();
  NSOutlineView outline;
  outline.setDataSource(tree);
  outline.setDelegate(tree);
  outline.reloadData();
  outline.expandItem("a");
  outline.selectRowIndexes(NSIndexSet{2}, false);  // 2, inside "a"
  // The expanded "a" takes its children 1 and 2 along, so the selected item 2 moves from row 2 to
  // row 3.
  outline.moveItemAtIndex(0, Value(), 1);          // "a" below "b"
  std::vector<Value> items;
  for (long row = 0; row < outline.numberOfRows(); ++row) items.push_back(outline.itemAtRow(row));
  EXPECT_EQ(items, (std::vector<Value>{"b", "a", 1, 2, "c"}));
  EXPECT_EQ(outline.selectedRowIndexes(), NSIndexSet{3});
  outline.moveItemAtIndex(0, Value(), 5);  // out of range: nothing
  EXPECT_EQ(outline.itemAtRow(0), Value("b"));
  outline.reloadData();  // the data source's order again
  EXPECT_EQ(outline.itemAtRow(0), Value("a"));
}

}  // namespace
}  // namespace appkit
