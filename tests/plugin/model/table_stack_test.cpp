// Tables (children derived from header, cells and footer; removal of one
// part), cells, and stacks with their older direction key.
#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "plugin/model/decoder.h"
#include "plugin/model/stack.h"
#include "plugin/model/table.h"
#include "view_test_doubles.h"

namespace zelto {
namespace {

using test::makeView;
using Views = std::vector<TDModelViewPtr>;

class TableStackTest : public ::testing::Test {
 protected:
  // Every test uses the same mapping, so decodedAs below can turn a dictionary back into the right
  // model class.
  void SetUp() override { TDModel::setMapping(TDModelDecoder::sharedInstance()); }
};

// Decodes a dictionary and down-casts the result. The pointer is null when the decoded object is
// not a T.
template <class T>
std::shared_ptr<T> decodedAs(const rt::Value& dictionary) {
  return std::dynamic_pointer_cast<T>(TDModelDecoder::modelObjectFromDictionary(dictionary));
}

// A table with a header, two cells a and b and a footer, with both flags set. Each test builds its
// own, so changes made by one test never reach another.
struct Parts {
  std::shared_ptr<TDModelTableView> table = TDModel::create<TDModelTableView>();
  TDModelViewPtr h = makeView("header"), a = TDModel::create<TDModelCellView>(), b = TDModel::create<TDModelCellView>(),
                 f = makeView("footer");
  Parts() {
    table->header = h;
    table->footer = f;
    table->hasHeader = table->hasFooter = true;
    table->cells = {a, b};
  }
};

TEST_F(TableStackTest, NewTableIsAnEmptySeparatedTable) {
  auto table = TDModel::create<TDModelTableView>();
  EXPECT_EQ(table->width, 320);
  EXPECT_EQ(table->height, 320);
  EXPECT_EQ(table->viewName, "Table");
  EXPECT_EQ(table->modelID.rfind("Table_", 0), 0u);
  EXPECT_TRUE(table->cells.empty());
  // A new table holds no parts at all: no header, footer, section header or data list.
  EXPECT_FALSE(table->header || table->footer || table->sectionHeader || table->dataList);
  EXPECT_FALSE(table->hasHeader || table->hasFooter || table->hasSectionHeader);
  EXPECT_TRUE(table->hasSeperator);
  EXPECT_EQ(table->seperatorOffset, 15);
  EXPECT_TRUE(table->seperatorColor->isEqual(*TDModelColor::tableSeperatorDefaultColor()));
  EXPECT_FALSE(table->isStatic);
  EXPECT_FALSE(table->pagingEnabled);
  EXPECT_TRUE(table->currentSubviews().empty());
  // Because the table has no parts, it has no derived children, and the builder is told not to
  // generate any.
  EXPECT_FALSE(table->builderShouldGenerateSubviews());
  const auto& names = table->fieldNames();
  const std::vector<std::string> own = {"cells",        "dataList",       "header",         "footer",
                                        "sectionHeader", "hasHeader",     "hasFooter",      "hasSectionHeader",
                                        "isStatic",     "hasSeperator",   "seperatorOffset", "seperatorColor",
                                        "pagingEnabled"};
  // As for the other views, the table's own thirteen names must come right after the whole view
  // list.
  ASSERT_EQ(names.size(), TDModelView::modelClass().fieldNames().size() + own.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(own.size()), names.end()), own);
}

TEST_F(TableStackTest, ChildrenAreDerivedHeaderCellsReversedFooter) {
  Parts p;
  struct Case {
    bool isStatic, hasHeader, hasFooter;
    Views subviews, tree;
  };
  // Cells show in reverse order between the header and the footer. For example, a static table
  // with both flags gives h, b, a, f. A table that is not static shows only its header and footer
  // as live children, but its tree still lists the cells. The prototypes are always the cells in
  // stored order.
  const Case cases[] = {
      {true, true, true, {p.h, p.b, p.a, p.f}, {p.h, p.b, p.a, p.f}},
      {false, true, true, {p.h, p.f}, {p.h, p.b, p.a, p.f}},
      {true, false, true, {p.b, p.a, p.f}, {p.b, p.a, p.f}},
      {false, false, false, {}, {p.b, p.a}},
  };
  for (const auto& c : cases) {
    p.table->isStatic = c.isStatic;
    p.table->hasHeader = c.hasHeader;
    p.table->hasFooter = c.hasFooter;
    EXPECT_EQ(p.table->currentSubviews(), c.subviews);
    EXPECT_EQ(p.table->subviewsForTreeView(), c.tree);
    EXPECT_EQ(p.table->subviewsPrototypes(), (Views{p.a, p.b}));
  }
  // A flag without its view lists nothing for it.
  p.table->isStatic = true;
  p.table->hasHeader = p.table->hasFooter = true;
  p.table->header = nullptr;
  p.table->footer = nullptr;
  // Here both flags are set but both views are null, so only the reversed cells are listed and
  // only their two IDs are counted.
  EXPECT_EQ(p.table->currentSubviews(), (Views{p.b, p.a}));
  EXPECT_EQ(p.table->allVariableIDs().size(), 2u);
}

TEST_F(TableStackTest, SettingSubviewsChangesNothing) {
  Parts p;
  p.table->isStatic = true;
  rt::Value::Array other = {rt::Value(makeView("stray"))};
  // The setter reports success, yet the derived children stay as they were and the base class's
  // own subviews stay empty.
  EXPECT_TRUE(p.table->setValueForKey("subviews", other));
  EXPECT_EQ(p.table->currentSubviews(), (Views{p.h, p.b, p.a, p.f}));
  EXPECT_TRUE(p.table->TDModelView::subviews.empty());
}

TEST_F(TableStackTest, DictionaryHoldsDerivedChildrenAndDecodesFromTheParts) {
  Parts p;
  p.table->isStatic = true;
  // The dictionary stores the derived children under "subviews", header first, and also stores the
  // cells by themselves. Decoding rebuilds the table from the parts and leaves the base subviews
  // empty, so encoding the result again gives the same dictionary.
  rt::Value d = p.table->toDictionary();
  ASSERT_EQ(d["subviews"].size(), 4u);
  EXPECT_EQ(d["subviews"].at(0)["variableID"], rt::Value("header"));
  EXPECT_EQ(d["cells"].size(), 2u);
  auto back = decodedAs<TDModelTableView>(d);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->TDModelView::subviews.empty());
  ASSERT_EQ(back->currentSubviews().size(), 4u);
  EXPECT_TRUE(back->currentSubviews()[1]->isEqual(*p.b));
  EXPECT_EQ(back->toDictionary(), d);
}

TEST_F(TableStackTest, VariableIDsListCellsThenShownHeaderAndFooter) {
  Parts p;
  p.a->variableID = "first";
  p.b->variableID = "second";
  // The IDs list the cells in stored order (not reversed), then the header and the footer.
  EXPECT_EQ(p.table->allVariableIDs(),
            (std::vector<std::optional<std::string>>{"first", "second", "header", "footer"}));
  // Names given to new children avoid every part, static or not.
  TDModelViewPtr view = p.table;
  // The test expects "SECOND" to be rejected while a cell holds "second". Names therefore clash
  // without regard to case.
  EXPECT_FALSE(view->isLegalVariableOrActionName("SECOND"));
  EXPECT_FALSE(view->isLegalVariableOrActionName("footer"));
  p.a->variableID.reset();
  p.b->variableID.reset();
  // After both IDs are cleared, the recursive fill must give the two cells different names.
  p.table->fillMissingVarNamesForSubViewsRecursive();
  ASSERT_TRUE(p.a->variableID && p.b->variableID);
  EXPECT_NE(*p.a->variableID, *p.b->variableID);
}

TEST_F(TableStackTest, RemovingAChildDropsOnePart) {
  enum class Target { Header, Footer, FirstCell, Stranger };
  struct Case {
    Target target;
    bool withDataList, isStatic;
    bool headerKept, footerKept;
    std::size_t cellsLeft;
  };
  // Removing the header or the footer clears both the view and its flag. Removing a copy of a cell
  // (equal but not the same object) drops one cell. When a data list is set and the table is not
  // static, the two cells stay. A view that is not part of the table changes nothing.
  const Case cases[] = {
      {Target::Header, true, false, false, true, 2},     {Target::Footer, false, false, true, false, 2},
      {Target::FirstCell, false, false, true, true, 1},  {Target::FirstCell, true, false, true, true, 2},
      {Target::FirstCell, true, true, true, true, 1},    {Target::Stranger, false, true, true, true, 2},
  };
  for (const auto& c : cases) {
    Parts p;
    if (c.withDataList) p.table->dataList = TDModel::create<TDModelDataList>();
    p.table->isStatic = c.isStatic;
    TDModelViewPtr target = c.target == Target::Header  ? p.h
                            : c.target == Target::Footer ? p.f
                            : c.target == Target::FirstCell
                                ? std::dynamic_pointer_cast<TDModelView>(p.a->copy())  // equal, not the same
                                : makeView("stranger");
    // The call goes through a base-class pointer, so the table's own removal runs even when the
    // caller only sees a view.
    TDModelViewPtr asView = p.table;  // as the live preview calls it
    asView->removeSubview(target);
    EXPECT_EQ(p.table->header != nullptr, c.headerKept);
    EXPECT_EQ(p.table->hasHeader, c.headerKept);
    EXPECT_EQ(p.table->footer != nullptr, c.footerKept);
    EXPECT_EQ(p.table->hasFooter, c.footerKept);
    EXPECT_EQ(p.table->cells.size(), c.cellsLeft);
  }
  // Header and footer are matched by identity, not by equality.
  Parts p;
  // A copy of the header is equal to it but is not the same object, so the header stays and
  // hasHeader stays true.
  p.table->removeSubview(std::dynamic_pointer_cast<TDModelView>(p.h->copy()));
  EXPECT_TRUE(p.table->hasHeader);
}

TEST_F(TableStackTest, NewCellIsARowThatReportsItsOwnChanges) {
  auto cell = TDModel::create<TDModelCellView>();
  EXPECT_EQ(cell->height, 55);
  EXPECT_EQ(cell->width, 100);
  EXPECT_EQ(cell->modelID.rfind("Cell_", 0), 0u);

  auto label = makeView("title");
  cell->subviews = {label};
  // The live element returned here must stay alive until the end of the test. The label's update
  // is then expected to reach observers of the cell exactly once.
  auto live = test::TestLiveElement::showTree(cell);
  int cellUpdates = 0;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kModelUpdatedNotification, cell, [&](const ns::Notification&) { ++cellUpdates; });
  label->postUpdateNotification();
  // The observer is removed before the count is checked, so later notifications cannot change it.
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(cellUpdates, 1);
}

TEST_F(TableStackTest, NewStackIsACentredColumn) {
  auto stack = TDModel::create<TDModelStackView>();
  EXPECT_EQ(stack->stackType, 0);
  EXPECT_EQ(stack->align, 0);
  EXPECT_EQ(stack->spacing, 0);
  EXPECT_FALSE(stack->resizesContainer);
  EXPECT_TRUE(stack->color->isEqual(*TDModelColor::clearColor()));
  EXPECT_EQ(stack->viewName, "Stack");
  EXPECT_EQ(stack->modelID.rfind("stackView_", 0), 0u);
  const auto& names = stack->fieldNames();
  // Both "type" and "stackType" are fields, so the direction can be read and written under either
  // key.
  EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
            (std::vector<std::string>{"type", "stackType", "align", "spacing", "resizesContainer"}));

  // setType writes stackType, and the dictionary then holds the same value under both keys.
  stack->setType(1);
  EXPECT_EQ(stack->stackType, 1);
  rt::Value d = stack->toDictionary();
  EXPECT_EQ(d["type"], rt::Value(1));
  EXPECT_EQ(d["stackType"], rt::Value(1));
}

TEST_F(TableStackTest, DecodedStackTakesItsDirectionFromTheNewerKey) {
  struct Case {
    rt::Value type, stackType;
    std::int32_t direction;
  };
  // stackType wins whenever it is present: type 1 with stackType 0 gives 0. type is used only when
  // stackType is missing: type 1 with no stackType gives 1.
  const Case cases[] = {{1, 0, 0}, {0, 1, 1}, {1, rt::Value(), 1}, {rt::Value(), 1, 1}};
  for (const auto& c : cases) {
    rt::Value d = TDModel::create<TDModelStackView>()->toDictionary();
    d.erase("type");
    d.erase("stackType");
    if (!c.type.isNull()) d.set("type", c.type);
    if (!c.stackType.isNull()) d.set("stackType", c.stackType);
    auto stack = decodedAs<TDModelStackView>(d);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->stackType, c.direction);
    EXPECT_EQ(stack->type(), c.direction);
  }
}

}  // namespace
}  // namespace zelto

namespace zelto {
namespace {

// This test has no fixture, so no mapping is installed first. The table is static with one cell,
// and that cell holds a title with the same name as the table.
TEST(TableChildrenTest, TreeWalksSeeTheDerivedChildren) {
  auto table = TDModel::create<TDModelTableView>();
  table->variableID = "list";
  table->isStatic = true;
  auto cell = TDModel::create<TDModelCellView>();
  cell->variableID = "row";
  auto title = TDModel::create<TDModelView>();
  title->variableID = "list";  // the same name as its table
  cell->subviews = {title};
  table->cells = {cell};
  auto root = TDModel::create<TDModelView>();
  root->subviews = {table};
  root->enforceChildrenNamesDistinctFromParents();
  // The walk reaches the title through the table's derived cell, and it renames the clash by
  // adding a digit: "list" becomes "list1".
  EXPECT_EQ(title->variableID, "list1");
}

}  // namespace
}  // namespace zelto
