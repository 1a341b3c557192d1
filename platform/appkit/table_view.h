#pragma once
// Table views with cell views.
//
// Contract: columns are kept in the order added. `reloadData` asks the
// data source for the row count and, for each row and column, asks the
// delegate for a cell view; a cell view that is an NSTableCellView gets the
// data source's object value for that row and column. Each row's cell views
// sit in a row view of their own inside the table, so a cell view's
// superview is its row. `makeViewWithIdentifier` builds a fresh cell view
// from the maker registered under that identifier (null when none is).
// Data source and delegate are held weakly.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/view.h"

namespace appkit {

class NSTableView;

class NSTableColumn : public rt::Object {
  RT_CLASS(NSTableColumn)
 public:
  explicit NSTableColumn(std::string identifier = "") : identifier_(std::move(identifier)) {}
  const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
};

class NSTableViewDataSource {
 public:
  virtual ~NSTableViewDataSource() = default;
  virtual long numberOfRowsInTableView(NSTableView& tableView) = 0;
  virtual rt::Value tableViewObjectValue(NSTableView& tableView, const std::shared_ptr<NSTableColumn>& column,
                                         long row) = 0;
};

class NSTableViewDelegate {
 public:
  virtual ~NSTableViewDelegate() = default;
  virtual std::shared_ptr<NSView> tableViewViewFor(NSTableView& tableView,
                                                   const std::shared_ptr<NSTableColumn>& column, long row) = 0;
  virtual bool tableViewShouldSelectRow(NSTableView&, long) { return true; }
};

class NSTableView : public NSView {
  RT_CLASS(NSTableView)
 public:
  using NSView::NSView;
  using CellMaker = std::function<std::shared_ptr<NSView>()>;

  void addTableColumn(std::shared_ptr<NSTableColumn> column) { columns_.push_back(std::move(column)); }
  const std::vector<std::shared_ptr<NSTableColumn>>& tableColumns() const { return columns_; }

  void setDataSource(const std::shared_ptr<NSTableViewDataSource>& source) { dataSource_ = source; }
  void setDelegate(const std::shared_ptr<NSTableViewDelegate>& delegate) { delegate_ = delegate; }

  void registerCellView(const std::string& identifier, CellMaker maker);
  std::shared_ptr<NSView> makeViewWithIdentifier(const std::string& identifier) const;

  void reloadData();
  long numberOfRows() const { return static_cast<long>(rows_.size()); }
  // The cell view shown at that place, or null.
  std::shared_ptr<NSView> viewAtColumn(long column, long row) const;
  // How many times the rows were rebuilt.
  int reloadCount() const { return reloads_; }

 private:
  std::vector<std::shared_ptr<NSTableColumn>> columns_;
  std::weak_ptr<NSTableViewDataSource> dataSource_;
  std::weak_ptr<NSTableViewDelegate> delegate_;
  std::vector<std::pair<std::string, CellMaker>> makers_;
  std::vector<std::vector<std::shared_ptr<NSView>>> rows_;
  std::vector<std::shared_ptr<NSView>> rowViews_;
  int reloads_ = 0;
};

}  // namespace appkit
