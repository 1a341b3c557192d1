#pragma once
// Outline views: rows of items that a data source hands out, the children
// of an expanded item shown under it.
//
// Contract:
// - Items are values; the root is the null value. Rows are rebuilt from the
//   data source by `reloadData` and by expanding or collapsing. Expanded
//   items are remembered by equality, so an item stays open across reloads
//   while an equal item is handed out.
// - A user's click (`clickRow`) asks the delegate `outlineViewShouldSelectItem`
//   first; `selectRowIndexes` selects without asking, as a program does.
//   A reload keeps the selected row while it still exists.
// - Cell views come from the delegate, made lazily per row and column and
//   dropped at each reload. `makeViewWithIdentifier` answers the view a
//   registered maker builds for that identifier, else null.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/toolbar_item.h"
#include "platform/appkit/view.h"
#include "platform/runtime/value.h"

namespace appkit {

class NSOutlineView;

class NSOutlineViewDataSource {
 public:
  virtual ~NSOutlineViewDataSource() = default;
  virtual long outlineViewNumberOfChildrenOfItem(NSOutlineView& view, const rt::Value& item) = 0;
  virtual rt::Value outlineViewChildOfItem(NSOutlineView& view, long index, const rt::Value& item) = 0;
  virtual bool outlineViewIsItemExpandable(NSOutlineView& view, const rt::Value& item) = 0;
};

class NSOutlineViewDelegate {
 public:
  virtual ~NSOutlineViewDelegate() = default;
  virtual std::shared_ptr<NSView> outlineViewViewForTableColumn(NSOutlineView& view, const std::string& column,
                                                                const rt::Value& item) = 0;
  virtual bool outlineViewShouldSelectItem(NSOutlineView& view, const rt::Value& item) {
    (void)view, (void)item;
    return true;
  }
};

class NSOutlineView : public NSView {
  RT_CLASS(NSOutlineView)
 public:
  using NSView::NSView;

  void setDataSource(std::weak_ptr<NSOutlineViewDataSource> source) { dataSource_ = std::move(source); }
  void setDelegate(std::weak_ptr<NSOutlineViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // Column identifiers, in order; one "MainColumn" unless set.
  const std::vector<std::string>& tableColumns() const { return columns_; }
  void setTableColumns(std::vector<std::string> identifiers) { columns_ = std::move(identifiers); }

  using ViewMaker = std::function<std::shared_ptr<NSView>(const rt::ObjectPtr& owner)>;
  void registerViewMaker(const std::string& identifier, ViewMaker maker) { makers_[identifier] = std::move(maker); }
  std::shared_ptr<NSView> makeViewWithIdentifier(const std::string& identifier, const rt::ObjectPtr& owner);

  void reloadData();
  void expandItem(const rt::Value& item);
  void collapseItem(const rt::Value& item);
  bool isItemExpanded(const rt::Value& item) const;

  long numberOfRows() const { return static_cast<long>(rows_.size()); }
  // The null value for a row out of range.
  rt::Value itemAtRow(long row) const;
  long rowForItem(const rt::Value& item) const;  // the first equal row, or -1
  // The parent of the first row showing the item: null at the top level,
  // or when the item is not shown.
  rt::Value parentForItem(const rt::Value& item) const;
  long levelForRow(long row) const;

  long selectedRow() const { return selectedRow_; }
  void selectRowIndexes(long row);  // out of range: deselects
  void deselectAll() { selectedRow_ = -1; }
  // The user clicks a row: selected when the delegate allows it.
  bool clickRow(long row);

  // The cell of the row in the column, made on first request.
  std::shared_ptr<NSView> viewAtColumn(long column, long row);

 private:
  struct Row {
    rt::Value item, parent;
    long level = 0;
  };
  void rebuild();
  void addChildren(const rt::Value& item, long level, std::vector<rt::Value>& path);
  std::weak_ptr<NSOutlineViewDataSource> dataSource_;
  std::weak_ptr<NSOutlineViewDelegate> delegate_;
  std::vector<std::string> columns_{"MainColumn"};
  std::map<std::string, ViewMaker> makers_;
  std::vector<rt::Value> expanded_;
  std::vector<Row> rows_;
  std::map<std::pair<long, long>, std::shared_ptr<NSView>> cells_;
  long selectedRow_ = -1;
};

}  // namespace appkit
