#include "platform/appkit/outline_view.h"

#include <algorithm>


namespace appkit {

RT_DEFINE_CLASS(NSOutlineView, NSView, "reloadData", "expandItem:", "collapseItem:", "numberOfRows", "itemAtRow:",
                "rowForItem:", "parentForItem:", "selectedRow", "selectRowIndexes:byExtendingSelection:",
                "makeViewWithIdentifier:owner:", "viewAtColumn:row:makeIfNecessary:")

std::shared_ptr<NSView> NSOutlineView::makeViewWithIdentifier(const std::string& identifier,
                                                              const rt::ObjectPtr& owner) {
  const auto it = makers_.find(identifier);
  return it == makers_.end() ? nullptr : it->second(owner);
}

void NSOutlineView::reloadData() { rebuild(); }

void NSOutlineView::expandItem(const rt::Value& item) {
  if (!isItemExpanded(item)) expanded_.push_back(item);
  rebuild();
}

void NSOutlineView::collapseItem(const rt::Value& item) {
  expanded_.erase(std::remove(expanded_.begin(), expanded_.end(), item), expanded_.end());
  rebuild();
}

bool NSOutlineView::isItemExpanded(const rt::Value& item) const {
  return std::find(expanded_.begin(), expanded_.end(), item) != expanded_.end();
}

void NSOutlineView::rebuild() {
  rows_.clear();
  cells_.clear();
  std::vector<rt::Value> path;
  if (dataSource_.lock()) addChildren(rt::Value(), 0, path);
  if (selectedRow_ >= numberOfRows()) selectedRow_ = -1;
  setNeedsDisplay();
}

void NSOutlineView::addChildren(const rt::Value& item, long level, std::vector<rt::Value>& path) {
  const auto source = dataSource_.lock();
  // An item that holds itself would open for ever.
  if (std::find(path.begin(), path.end(), item) != path.end()) return;
  path.push_back(item);
  const long count = source->outlineViewNumberOfChildrenOfItem(*this, item);
  for (long i = 0; i < count; ++i) {
    rt::Value child = source->outlineViewChildOfItem(*this, i, item);
    rows_.push_back({child, item, level});
    if (isItemExpanded(child) && source->outlineViewIsItemExpandable(*this, child)) addChildren(child, level + 1, path);
  }
  path.pop_back();
}

rt::Value NSOutlineView::itemAtRow(long row) const {
  return row >= 0 && row < numberOfRows() ? rows_[static_cast<std::size_t>(row)].item : rt::Value();
}

long NSOutlineView::rowForItem(const rt::Value& item) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].item == item) return static_cast<long>(i);
  return -1;
}

rt::Value NSOutlineView::parentForItem(const rt::Value& item) const {
  const long row = rowForItem(item);
  return row < 0 ? rt::Value() : rows_[static_cast<std::size_t>(row)].parent;
}

long NSOutlineView::levelForRow(long row) const {
  return row >= 0 && row < numberOfRows() ? rows_[static_cast<std::size_t>(row)].level : -1;
}

void NSOutlineView::selectRowIndexes(long row) {
  selectedRow_ = row >= 0 && row < numberOfRows() ? row : -1;
  setNeedsDisplay();
}

bool NSOutlineView::clickRow(long row) {
  if (row < 0 || row >= numberOfRows()) return false;
  if (auto delegate = delegate_.lock(); delegate && !delegate->outlineViewShouldSelectItem(*this, itemAtRow(row)))
    return false;
  selectRowIndexes(row);
  return true;
}

std::shared_ptr<NSView> NSOutlineView::viewAtColumn(long column, long row) {
  if (row < 0 || row >= numberOfRows() || column < 0 || column >= static_cast<long>(columns_.size())) return nullptr;
  auto& cell = cells_[{column, row}];
  if (!cell)
    if (auto delegate = delegate_.lock())
      cell = delegate->outlineViewViewForTableColumn(*this, columns_[static_cast<std::size_t>(column)], itemAtRow(row));
  return cell;
}

}  // namespace appkit
