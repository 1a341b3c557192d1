/*
 * Checks the layer list built from a document. reload() makes one row per layer, parent before
 * child (artboard, group, text). Each row gives a cell in column 0 that shows the host's icon for
 * the layer's class. Rows keep their expanded state per layer across reloads and are laid out top
 * down, kLayerListRowHeight apart and kLayerListWidth wide. When a later reload has fewer layers,
 * the next reload reuses rows by position. The fixture builds an artboard holding a group that
 * holds a text layer, and each test calls reload() before it reads any rows.
 */
#include "platform/sketch/layer_list.h"

#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "tests/platform/sketch/document_builder.h"

namespace zelto::test {
namespace {

class LayerListTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    artboard = builder.artboard("A", {0, 0, 100, 100});
    group = builder.add<sketch::MSLayerGroup>("Group", {0, 0, 50, 50}, artboard);
    text = builder.add<sketch::MSTextLayer>("Title", {0, 0, 10, 10}, group);
    list = std::make_shared<sketch::MSLayerList>(builder.doc());
  }
  std::shared_ptr<sketch::MSLayerListCellView> cellOf(const std::shared_ptr<sketch::MSLayer>& layer) {
    // Column 0 holds the cell; column 1 gives a null value, as the first test checks.
    return list->rowForLayer(layer)->viewAtColumn(0).as<sketch::MSLayerListCellView>();
  }

  DocumentBuilder builder;
  std::shared_ptr<sketch::MSArtboardGroup> artboard;
  std::shared_ptr<sketch::MSLayerGroup> group;
  std::shared_ptr<sketch::MSTextLayer> text;
  std::shared_ptr<sketch::MSLayerList> list;
};

TEST_F(LayerListTest, ARowPerLayerWhoseCellShowsTheHostsIconForItsClass) {
  list->reload();
  ASSERT_EQ(list->rows().size(), 3u);
  std::vector<std::shared_ptr<sketch::MSLayer>> nodes;
  for (const auto& row : list->rows()) nodes.push_back(row->node());
  EXPECT_EQ(nodes, (std::vector<std::shared_ptr<sketch::MSLayer>>{artboard, group, text}));

  auto cell = cellOf(group);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell, cellOf(group));  // one cell per row
  EXPECT_EQ(cell->node(), group);
  EXPECT_EQ(cell->rowView(), list->rowForLayer(group));
  // The preview image is the host icon for the class name "MSLayerGroup", so the text layer's cell
  // shows a different image.
  EXPECT_EQ(cell->previewView()->image(), sketch::MSLayerList::hostIconForClass("MSLayerGroup"));
  EXPECT_NE(cellOf(text)->previewView()->image(), cell->previewView()->image());
  EXPECT_TRUE(list->rowForLayer(group)->viewAtColumn(1).isNull());
  for (const char* selector : {"previewView", "rowView", "node", "isNodeLocked"})
    EXPECT_TRUE(cell->respondsToSelector(selector)) << selector;
  EXPECT_TRUE(list->rowForLayer(group)->respondsToSelector("isNodeExpanded"));
}

TEST_F(LayerListTest, EachReloadAsksEveryRowForItsCellAndEveryCellWhetherItIsLocked) {
  std::vector<std::string> calls;
  // Both hooks log in call order, so the expected list shows that a reload asks each row for its
  // cell and then asks that cell whether it is locked, one layer at a time.
  auto rowHook = sketch::BCTableRowView::staticClass().hookSelector(
      "viewAtColumn:", rt::HookPosition::After, [&](rt::HookInfo& info) {
        calls.push_back("row " + std::static_pointer_cast<sketch::BCTableRowView>(info.instance)->node()->name());
      });
  auto cellHook = sketch::BCTableCellView::staticClass().hookSelector(
      "isNodeLocked", rt::HookPosition::After, [&](rt::HookInfo& info) {
        calls.push_back("cell " + std::static_pointer_cast<sketch::BCTableCellView>(info.instance)->node()->name());
      });
  list->reload();
  list->reload();
  // Two reloads log the same six calls twice.
  EXPECT_EQ(calls, (std::vector<std::string>{"row A", "cell A", "row Group", "cell Group", "row Title", "cell Title",
                                             "row A", "cell A", "row Group", "cell Group", "row Title", "cell Title"}));
  EXPECT_EQ(list->subviews().size(), 3u);  // the old rows are gone
  // The hooks are removed so that they do not log into later tests.
  rt::Class::removeHook(rowHook);
  rt::Class::removeHook(cellHook);
}

TEST_F(LayerListTest, ExpandedStateIsKeptPerLayerAcrossReloads) {
  list->reload();
  EXPECT_FALSE(list->rowForLayer(group)->isNodeExpanded());
  // Expanding is set through the list by layer, and only that layer's row reports it; the artboard
  // stays collapsed.
  list->setNodeExpanded(group, true);
  EXPECT_TRUE(list->rowForLayer(group)->isNodeExpanded());
  EXPECT_FALSE(list->rowForLayer(artboard)->isNodeExpanded());
  list->reload();
  EXPECT_TRUE(list->rowForLayer(group)->isNodeExpanded());
  list->setNodeExpanded(group, false);
  EXPECT_FALSE(list->rowForLayer(group)->isNodeExpanded());
}

TEST_F(LayerListTest, RowsFillTheListWidthTopDownAnswerSelectionAndAreReusedByTheNextReload) {
  auto shape = builder.add<sketch::MSShapeGroup>("Shape", {0, 0, 5, 5}, artboard);
  list->reload();
  auto row = list->rowForLayer(group);
  auto cell = cellOf(group);
  // The group is the second row, so its top is one row height down: y = 1 × kLayerListRowHeight.
  // Its width is the whole list's width.
  EXPECT_EQ(row->frame(), (gfx::Rect{0, sketch::kLayerListRowHeight, sketch::kLayerListWidth,
                                     sketch::kLayerListRowHeight}));
  EXPECT_EQ(cell->frame(), row->bounds());
  EXPECT_TRUE(row->respondsToSelector("isNodeSelected"));
  EXPECT_FALSE(row->isNodeSelected());
  builder.doc()->documentData()->changeSelectionTo(rt::Value(group));
  // The same row object, fetched before the selection changed, now answers true.
  EXPECT_TRUE(row->isNodeSelected());  // read when asked

  // The group goes with its text: its row and cell now show the shape,
  // with the host's icon for it.
  group->removeFromParent();
  list->reload();
  ASSERT_EQ(list->rows().size(), 2u);
  // Only two rows remain, the artboard and then the shape. Index 1 holds the very row object that
  // showed the group before.
  EXPECT_EQ(list->rows()[1], row);
  EXPECT_EQ(row->node(), shape);
  EXPECT_EQ(cellOf(shape), cell);
  EXPECT_EQ(cell->node(), shape);
  EXPECT_EQ(cell->previewView()->image(), sketch::MSLayerList::hostIconForClass(shape->objcClass().name()));
}

TEST_F(LayerListTest, AListWithoutADocumentHasNoRows) {
  // An empty weak_ptr gives a list with no document: reload makes no rows, and rowForLayer returns
  // null even for a layer that exists.
  auto orphan = std::make_shared<sketch::MSLayerList>(std::weak_ptr<sketch::MSDocument>{});
  orphan->reload();
  EXPECT_TRUE(orphan->rows().empty());
  EXPECT_FALSE(orphan->rowForLayer(group));
}

}  // namespace
}  // namespace zelto::test
