/*
 * Builds cell views for a table and keeps them by row and column. Makers registered by identifier
 * produce fresh cells on request. `reloadData` discards the old rows and asks the weakly held data
 * source for the count, then the delegate for each cell. Each row becomes a 24-point-high row view
 * stacked down the table, and `viewAtColumn` reads from the grid it built.
 */
#include "platform/appkit/table_view.h"

#include "platform/appkit/toolbar_item.h"

namespace appkit {

RT_DEFINE_CLASS(NSTableColumn, rt::Object, "identifier")
RT_DEFINE_CLASS(NSTableView, NSView, "reloadData", "numberOfRows", "makeViewWithIdentifier:owner:",
                "viewAtColumn:row:makeIfNecessary:")

void NSTableView::registerCellView(const std::string& identifier, CellMaker maker) {
  // Registering an identifier again replaces its maker in place, keeping its position in the list.
  for (auto& [name, existing] : makers_)
    if (name == identifier) {
      existing = std::move(maker);
      return;
    }
  makers_.emplace_back(identifier, std::move(maker));
}

std::shared_ptr<NSView> NSTableView::makeViewWithIdentifier(const std::string& identifier) const {
  // The first entry with a matching name and a non-empty maker wins. The fresh view is tagged with
  // the identifier.
  for (const auto& [name, maker] : makers_)
    if (name == identifier && maker) {
      auto view = maker();
      if (view) view->setIdentifier(identifier);
      return view;
    }
  return nullptr;
}

void NSTableView::reloadData() {
  ++reloads_;
  // The previous row views leave the table before the grid is rebuilt.
  for (const auto& row : rowViews_) row->removeFromSuperview();
  rowViews_.clear();
  rows_.clear();
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  // A missing or released data source yields zero rows.
  const long count = source ? source->numberOfRowsInTableView(*this) : 0;
  for (long r = 0; r < count; ++r) {
    // Row r spans the table's current width at y = 24·r, so row 3 starts at 72.
    auto rowView = std::make_shared<NSView>(gfx::Rect{0, 24.0 * r, frame().width, 24});
    std::vector<std::shared_ptr<NSView>> cells;
    for (const auto& column : columns_) {
      auto cell = delegate ? delegate->tableViewViewFor(*this, column, r) : nullptr;
      if (auto tableCell = std::dynamic_pointer_cast<NSTableCellView>(cell))
        tableCell->setObjectValue(source->tableViewObjectValue(*this, column, r));
      if (cell) rowView->addSubview(cell);
      // Null cells are stored too, so a cell's column index matches its column.
      cells.push_back(cell);
    }
    addSubview(rowView);
    rowViews_.push_back(rowView);
    rows_.push_back(std::move(cells));
  }
}

std::shared_ptr<NSView> NSTableView::viewAtColumn(long column, long row) const {
  // Out-of-range indexes give null, as does a slot whose delegate returned no cell.
  if (row < 0 || row >= numberOfRows() || column < 0 || column >= static_cast<long>(rows_[row].size())) return nullptr;
  return rows_[row][column];
}

}  // namespace appkit
