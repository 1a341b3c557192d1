/*
 * Tests NSOutlineView and the scripted file panels. The outline builds its rows from the data
 * source, which gives each item's children (a null item is the root) and whether it can expand,
 * and from the delegate, which makes cell views and may refuse a user's click. Rows follow
 * expansion across reloads, and selecting from code does not ask the delegate. ScriptedFilePanels
 * hands out queued answers in order on the next run-loop turn, cancelling when the queue is empty,
 * and records each panel it has shown.
 */
#include <gtest/gtest.h>

#include "platform/appkit/file_panels.h"
#include "platform/appkit/outline_view.h"
#include "platform/foundation/run_loop.h"

namespace appkit {
namespace {

using rt::Value;

// A two-level tree: "a" holds 1 and 2, "b" holds 3; "b" refuses selection.
class Tree : public NSOutlineViewDataSource, public NSOutlineViewDelegate {
 public:
  Value children(const Value& item) const {
    // A null item stands for the root.
    if (item.isNull()) return Value::arrayOf({"a", "b"});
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
  // Only strings can expand, so the numbers are leaves.
  bool outlineViewIsItemExpandable(NSOutlineView&, const Value& item) override { return item.isString(); }
  std::shared_ptr<NSView> outlineViewViewForTableColumn(NSOutlineView&, const std::string&, const Value&) override {
    // Counts cell views, so the test can check they are made once per reload.
    ++cellsMade;
    return std::make_shared<NSView>();
  }
  bool outlineViewShouldSelectItem(NSOutlineView&, const Value& item) override {
    asked.push_back(item);
    // Records every item asked about and refuses "b".
    return item != Value("b");
  }
  int cellsMade = 0;
  std::vector<Value> asked;
};

TEST(OutlineViewTest, RowsFollowExpansionAcrossReloads) {
  auto tree = std::make_shared<Tree>();
  NSOutlineView outline;
  outline.setDataSource(tree);
  outline.setDelegate(tree);
  outline.reloadData();
  EXPECT_EQ(outline.numberOfRows(), 2);
  outline.expandItem("b");
  outline.expandItem(Value(3));  // not expandable: no rows
  // Rows are a, b, 3: the child 3 sits at row 2, one level down.
  EXPECT_EQ(outline.numberOfRows(), 3);
  EXPECT_EQ(outline.itemAtRow(2), Value(3));
  EXPECT_EQ(outline.parentForItem(3), Value("b"));
  EXPECT_EQ(outline.levelForRow(2), 1);
  // Top-level items have a null parent.
  EXPECT_TRUE(outline.parentForItem("a").isNull());
  // Reloading keeps "b" expanded, so there are still three rows.
  outline.reloadData();
  EXPECT_EQ(outline.numberOfRows(), 3);
  outline.collapseItem("b");
  // Under a collapsed parent an item has no row (-1), and a row past the end gives null.
  EXPECT_EQ(outline.rowForItem(3), -1);
  EXPECT_TRUE(outline.itemAtRow(7).isNull());
}

TEST(OutlineViewTest, ClicksAskTheDelegateAndCellsAreMadeOncePerReload) {
  auto tree = std::make_shared<Tree>();
  NSOutlineView outline;
  outline.setDataSource(tree);
  outline.setDelegate(tree);
  outline.reloadData();
  outline.expandItem("a");
  // With "a" expanded the rows are a, 1, 2, b; the delegate refuses "b", so nothing is selected,
  // while row 2 (item 2) is accepted.
  EXPECT_FALSE(outline.clickRow(outline.rowForItem("b")));
  EXPECT_EQ(outline.selectedRow(), -1);
  EXPECT_TRUE(outline.clickRow(2));
  EXPECT_EQ(outline.selectedRow(), 2);
  EXPECT_EQ(tree->asked, (std::vector<Value>{"b", 2}));
  outline.selectRowIndexes(3);  // a program's selection asks nothing
  EXPECT_EQ(tree->asked.size(), 2u);
  // Collapsing "a" leaves only a and b, so the selection at row 3 is cleared.
  outline.collapseItem("a");  // row 3 is gone
  EXPECT_EQ(outline.selectedRow(), -1);
  outline.viewAtColumn(0, 0);
  // The second call reuses the view made by the first.
  outline.viewAtColumn(0, 0);
  EXPECT_EQ(tree->cellsMade, 1);
  // There is no second column, so no view.
  EXPECT_FALSE(outline.viewAtColumn(1, 0));
}

class FilePanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::RunLoop::main().reset();
    ScriptedFilePanels::shared().reset();
  }
  // Clears the same shared run loop and panel queue after each test.
  void TearDown() override { SetUp(); }
};

TEST_F(FilePanelsTest, AnswersComeOnTheNextTurnInQueueOrder) {
  ScriptedFilePanels::shared().pushPath("/tmp/a.json");
  ScriptedFilePanels::shared().pushCancel();
  std::vector<long> responses;
  auto open = NSOpenPanel::openPanel();
  open->beginWithCompletionHandler([&](long r) { responses.push_back(r); });
  // The handler does not run during the call; it waits for the next run-loop turn.
  EXPECT_TRUE(responses.empty());
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(responses, (std::vector<long>{NSModalResponseOK}));
  EXPECT_EQ(open->URLs(), (std::vector<std::string>{"/tmp/a.json"}));

  auto save = NSSavePanel::savePanel();
  save->setNameFieldStringValue("x.json");
  save->beginSheetModalForWindow(NSWindow::make(), [&](long r) { responses.push_back(r); });
  // The path and the cancel were both used by now, so this panel gets a cancel.
  save->beginWithCompletionHandler([&](long r) { responses.push_back(r); });  // nothing queued: cancel
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(responses, (std::vector<long>{NSModalResponseOK, NSModalResponseCancel, NSModalResponseCancel}));
  EXPECT_FALSE(save->URL());
  // Each record keeps whether the panel was an open panel or a sheet, and its name field.
  const auto shown = ScriptedFilePanels::shared().panels();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].open);
  EXPECT_TRUE(shown[1].sheet);
  EXPECT_EQ(shown[1].nameFieldStringValue, "x.json");
  EXPECT_FALSE(shown[2].sheet);
}

}  // namespace
}  // namespace appkit
