/*
 * Shows a tree from a data source as a flat row list. rebuild fills rows_ depth first with each
 * visible item, its parent and its level, walking only items that are both expanded and
 * expandable. Row views and cells are made lazily per row and cached until the rows change, when
 * dropRowViews discards them all. Selection is kept as row indexes (selected_) plus the last
 * chosen row (selectedRow_), and applySelection pushes it to the made row views. Row heights are
 * cached and refilled from the delegate whenever the row count changes.
 */
#include "platform/appkit/outline_view.h"

#include <algorithm>

#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/nib.h"

namespace appkit {

RT_DEFINE_CLASS(NSTableRowView, NSView, "isSelected", "setSelected:", "selectionHighlightStyle",
                "interiorBackgroundStyle", "numberOfColumns", "viewAtColumn:", "drawSelectionInRect:")

RT_DEFINE_CLASS(NSOutlineView, NSView, "reloadData", "expandItem:", "expandItem:expandChildren:", "collapseItem:",
                "isExpandable:", "moveItemAtIndex:inParent:toIndex:inParent:", "numberOfRows", "itemAtRow:",
                "rowForItem:", "parentForItem:", "levelForRow:", "rectOfRow:", "rowAtPoint:", "selectedRow",
                "selectedRowIndexes", "selectRowIndexes:byExtendingSelection:", "deselectRow:", "deselectAll:",
                "makeViewWithIdentifier:owner:", "viewAtColumn:row:makeIfNecessary:", "rowViewAtRow:makeIfNecessary:",
                "enumerateAvailableRowViewsUsingBlock:", "menuForEvent:", "rightMouseDown:", "indentationPerLevel",
                "setIndentationPerLevel:", "indentationMarkerFollowsCell", "setIndentationMarkerFollowsCell:",
                "selectionHighlightStyle", "setSelectionHighlightStyle:", "frameOfOutlineCellAtRow:")

// ---- row views ----

void NSTableRowView::setSelected(bool selected) {
  // Setting the same value again returns early, so no relayout or redraw is requested.
  if (selected_ == selected) return;
  selected_ = selected;
  // The cells take the row's look again at the next layout.
  setNeedsLayout(true);
  setNeedsDisplay();
}

std::shared_ptr<NSView> NSTableRowView::viewAtColumn(long column) const {
  // Cells are held weakly; a cell that no longer exists answers null.
  return column >= 0 && column < numberOfColumns() ? cells_[static_cast<std::size_t>(column)].lock() : nullptr;
}

void NSTableRowView::addCell(const std::shared_ptr<NSView>& cell) {
  addSubview(cell);
  cells_.push_back(cell);
}

void NSTableRowView::drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) {
  // Only the selection is drawn here; an unselected row draws nothing of its own.
  if (selected_) drawSelectionInRect(context, dirtyRect);
}

// ---- outline ----

std::shared_ptr<NSView> NSOutlineView::makeViewWithIdentifier(const std::string& identifier,
                                                              const rt::ObjectPtr& owner) {
  // A registered maker wins; otherwise the first NSView among the top-level objects of the nib
  // named after the identifier is used, and null comes back when neither exists.
  if (const auto it = makers_.find(identifier); it != makers_.end()) return it->second(owner);
  if (!NSNib::nibNamed(identifier)) return nullptr;
  return NSNib::firstObjectOfClass<NSView>(identifier, owner);
}

void NSOutlineView::reloadData() { rebuild(); }

void NSOutlineView::expandItem(const rt::Value& item, bool expandChildren) {
  // The item itself is recorded even when the data source calls it not expandable; descendants are
  // recorded only when expandable.
  if (!isItemExpanded(item)) expanded_.push_back(item);
  if (expandChildren) {
    // Every descendant the data source hands out, opened as well.
    const auto source = dataSource_.lock();
    std::vector<rt::Value> pending{item}, seen;
    while (source && !pending.empty()) {
      rt::Value next = pending.back();
      pending.pop_back();
      // seen stops an item that appears twice, or holds an ancestor, from being walked again, so
      // the loop always ends. Children of items that are not expandable are never asked for.
      if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
      seen.push_back(next);
      if (!source->outlineViewIsItemExpandable(*this, next)) continue;
      if (!isItemExpanded(next)) expanded_.push_back(next);
      const long count = source->outlineViewNumberOfChildrenOfItem(*this, next);
      for (long i = 0; i < count; ++i) pending.push_back(source->outlineViewChildOfItem(*this, i, next));
    }
  }
  rebuild();
}

void NSOutlineView::collapseItem(const rt::Value& item) {
  // Only this item is forgotten; expanded descendants keep their state and reappear open when it
  // is expanded again.
  expanded_.erase(std::remove(expanded_.begin(), expanded_.end(), item), expanded_.end());
  rebuild();
}

bool NSOutlineView::isItemExpanded(const rt::Value& item) const {
  return std::find(expanded_.begin(), expanded_.end(), item) != expanded_.end();
}

bool NSOutlineView::isExpandable(const rt::Value& item) {
  // A null item stands for the root, which always has children to show.
  if (item.isNull()) return true;
  const auto source = dataSource_.lock();
  return source && source->outlineViewIsItemExpandable(*this, item);
}

void NSOutlineView::moveItemAtIndex(long from, const rt::Value& parent, long to) {
  // The children of `parent` as blocks of rows: the child's row and the
  // deeper rows under it.
  const long parentRow = parent.isNull() ? -1 : rowForItem(parent);
  // A parent that is not shown has no rows to reorder. A collapsed parent finds no child rows, so
  // count is 0 and the check below returns, which also keeps blocks.front() from being reached
  // empty.
  if (!parent.isNull() && parentRow < 0) return;
  const long childLevel = parent.isNull() ? 0 : levelForRow(parentRow) + 1;
  std::vector<std::pair<long, long>> blocks;  // [begin, end)
  for (long r = parentRow + 1; r < numberOfRows(); ++r) {
    const long level = rows_[static_cast<std::size_t>(r)].level;
    if (level < childLevel) break;
    // Example: rows A(0) a1(1) B(0) C(0) c1(1) under the root give blocks [0,2) [2,3) [3,5); a
    // deeper row extends the last block.
    if (level == childLevel) blocks.push_back({r, r + 1});
    else if (!blocks.empty()) blocks.back().second = r + 1;
  }
  const long count = static_cast<long>(blocks.size());
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  // Each row remembers where it was, so the selection follows its rows.
  std::vector<std::pair<Row, long>> tagged;
  for (long r = 0; r < numberOfRows(); ++r) tagged.push_back({rows_[static_cast<std::size_t>(r)], r});
  std::vector<std::vector<std::pair<Row, long>>> pieces;
  for (const auto& [begin, end] : blocks) pieces.emplace_back(tagged.begin() + begin, tagged.begin() + end);
  auto moved = std::move(pieces[static_cast<std::size_t>(from)]);
  pieces.erase(pieces.begin() + from);
  // to is an index after the removal: moving 0 to 2 in the example turns A,B,C into B,C,A, giving
  // rows B C c1 A a1.
  pieces.insert(pieces.begin() + to, std::move(moved));
  // Rows before the first block and after the last block keep their places.
  std::vector<std::pair<Row, long>> reordered(tagged.begin(), tagged.begin() + blocks.front().first);
  for (auto& piece : pieces) reordered.insert(reordered.end(), piece.begin(), piece.end());
  reordered.insert(reordered.end(), tagged.begin() + blocks.back().second, tagged.end());
  NSIndexSet selection;
  long last = -1;
  rows_.clear();
  for (std::size_t r = 0; r < reordered.size(); ++r) {
    rows_.push_back(reordered[r].first);
    // Selection follows the rows: a1 selected at old row 1 is selected at new row 4 in the
    // example.
    if (selected_.count(reordered[r].second)) selection.insert(static_cast<long>(r));
    if (reordered[r].second == selectedRow_) last = static_cast<long>(r);
  }
  // Only rows_ is reordered, and the data source is not told; the next reloadData rebuilds the
  // order from the data source.
  heights_.clear();
  dropRowViews();
  applySelection(std::move(selection), last);
  setNeedsLayout(true);
}

void NSOutlineView::rebuild() {
  rows_.clear();
  heights_.clear();
  dropRowViews();
  std::vector<rt::Value> path;
  // With no data source the outline shows no rows.
  if (dataSource_.lock()) addChildren(rt::Value(), 0, path);
  NSIndexSet kept;
  // Selection is kept by index, not by item: rows that still exist stay selected even if another
  // item now sits there.
  for (long row : selected_)
    if (row < numberOfRows()) kept.insert(row);
  selected_ = std::move(kept);
  // A last row that no longer exists falls back to the highest kept row, or -1 when nothing is
  // kept.
  if (selectedRow_ >= numberOfRows()) selectedRow_ = selected_.empty() ? -1 : *selected_.rbegin();
  setNeedsLayout(true);
  setNeedsDisplay();
}

void NSOutlineView::dropRowViews() {
  // Cells go with their row views, so the next layout asks the delegate for fresh cells.
  for (const auto& [row, view] : rowViews_) view->removeFromSuperview();
  rowViews_.clear();
  cells_.clear();
}

void NSOutlineView::addChildren(const rt::Value& item, long level, std::vector<rt::Value>& path) {
  // rebuild calls this only once the data source is live, so source is used without a further null
  // check.
  const auto source = dataSource_.lock();
  // An item that holds itself would open for ever.
  if (std::find(path.begin(), path.end(), item) != path.end()) return;
  path.push_back(item);
  const long count = source->outlineViewNumberOfChildrenOfItem(*this, item);
  for (long i = 0; i < count; ++i) {
    rt::Value child = source->outlineViewChildOfItem(*this, i, item);
    rows_.push_back({child, item, level});
    // A child is walked only when it is both remembered as expanded and still expandable according
    // to the data source.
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
  // Answers a null value both for children of the root and for items not shown.
  return row < 0 ? rt::Value() : rows_[static_cast<std::size_t>(row)].parent;
}

long NSOutlineView::levelForRow(long row) const {
  return row >= 0 && row < numberOfRows() ? rows_[static_cast<std::size_t>(row)].level : -1;
}

double NSOutlineView::heightOf(long row) {
  // A size mismatch is the only trigger for a refill; callers must pass rows in range. Example:
  // with rowHeight_ 20 and a delegate answering 0 for a row, that row is 20 high.
  if (heights_.size() != rows_.size()) {
    heights_.assign(rows_.size(), rowHeight_);
    if (auto delegate = delegate_.lock())
      for (std::size_t i = 0; i < rows_.size(); ++i)
        if (double h = delegate->outlineViewHeightOfRowByItem(*this, rows_[i].item); h > 0) heights_[i] = h;
  }
  return heights_[static_cast<std::size_t>(row)];
}

gfx::Rect NSOutlineView::rectOfRow(long row) const {
  if (row < 0 || row >= numberOfRows()) return {};
  // const_cast lets this const query fill the height cache.
  auto& self = const_cast<NSOutlineView&>(*this);
  double y = 0;
  // Example: heights 20, 30, 20 put row 2 at y 50 with height 20.
  for (long r = 0; r < row; ++r) y += self.heightOf(r);
  return {0, y, bounds().width, self.heightOf(row)};
}

long NSOutlineView::rowAtPoint(gfx::Point point) const {
  auto& self = const_cast<NSOutlineView&>(*this);
  if (point.x < 0 || point.x > bounds().width) return -1;
  double y = 0;
  for (long r = 0; r < numberOfRows(); ++r) {
    const double h = self.heightOf(r);
    // Each row covers a half-open span, so with the heights above y 50 hits row 2 and y 70 hits
    // nothing.
    if (point.y >= y && point.y < y + h) return r;
    y += h;
  }
  return -1;
}

void NSOutlineView::applySelection(NSIndexSet rows, long last) {
  selected_ = std::move(rows);
  // last stays the last chosen row only if it is still selected; otherwise the highest selected
  // row takes its place.
  selectedRow_ = selected_.count(last) ? last : (selected_.empty() ? -1 : *selected_.rbegin());
  const auto views = rowViews_;  // a row's layout may reload
  // Every row's selection state is set before any row lays out, so a layout always sees the final
  // selection.
  for (const auto& [row, view] : views) view->setSelected(selected_.count(row) != 0);
  for (const auto& [row, view] : views)
    if (view->needsLayout()) {
      view->setNeedsLayout(false);
      view->layout();
    }
  setNeedsDisplay();
}

void NSOutlineView::selectRowIndexes(long row) {
  NSIndexSet rows;
  // An out-of-range row clears the selection.
  if (row >= 0 && row < numberOfRows()) rows.insert(row);
  applySelection(std::move(rows), row);
}

void NSOutlineView::selectRowIndexes(const NSIndexSet& rows, bool extend) {
  NSIndexSet next = extend ? selected_ : NSIndexSet{};
  long last = extend ? selectedRow_ : -1;
  for (long row : rows)
    if (row >= 0 && row < numberOfRows()) next.insert(last = row);
  applySelection(std::move(next), last);
}

void NSOutlineView::deselectRow(long row) {
  NSIndexSet next = selected_;
  next.erase(row);
  // Removing the last chosen row lets applySelection fall back to the highest remaining row.
  applySelection(std::move(next), selectedRow_);
}

void NSOutlineView::deselectAll() { applySelection({}, -1); }

bool NSOutlineView::clickRow(long row, bool extend) {
  if (row < 0 || row >= numberOfRows()) return false;
  auto delegate = delegate_.lock();
  // The delegate can veto the click, which then changes nothing and answers false.
  if (delegate && !delegate->outlineViewShouldSelectItem(*this, itemAtRow(row))) return false;
  // Extending keeps the old selection only when multiple selection is allowed; otherwise the click
  // replaces it.
  NSIndexSet proposed = extend && allowsMultipleSelection_ ? selected_ : NSIndexSet{};
  proposed.insert(row);
  if (delegate) proposed = delegate->outlineViewSelectionIndexesForProposedSelection(*this, proposed);
  NSIndexSet applied;
  for (long r : proposed)
    if (r >= 0 && r < numberOfRows()) applied.insert(r);
  // The delegate may rewrite the proposal; rows out of range are dropped, and if the clicked row
  // was dropped the highest remaining row becomes the last chosen.
  applySelection(std::move(applied), row);
  return true;
}

std::shared_ptr<NSTableRowView> NSOutlineView::rowViewAtRow(long row, bool makeIfNecessary) {
  if (row < 0 || row >= numberOfRows()) return nullptr;
  if (auto it = rowViews_.find(row); it != rowViews_.end()) return it->second;
  if (!makeIfNecessary) return nullptr;
  auto delegate = delegate_.lock();
  const rt::Value item = itemAtRow(row);
  // The delegate may supply its own row view; otherwise a plain NSTableRowView is made.
  std::shared_ptr<NSTableRowView> rowView = delegate ? delegate->outlineViewRowViewForItem(*this, item) : nullptr;
  if (!rowView) rowView = std::make_shared<NSTableRowView>();
  rowViews_[row] = rowView;
  rowView->setFrame(rectOfRow(row));
  rowView->setSelected(selected_.count(row) != 0);
  rowView->setSelectionHighlightStyle(highlightStyle_);
  addSubview(rowView);
  for (long column = 0; column < static_cast<long>(columns_.size()); ++column) {
    auto cell = viewAtColumn(column, row);
    if (!cell) continue;
    const double indent = column == 0 ? indentationPerLevel_ * static_cast<double>(levelForRow(row)) : 0;
    // Only column 0 is indented by level: with 16 points per level, a row at level 2 in a 300-wide
    // row view gets a cell at x 32 and width 268, never below 0.
    cell->setFrame({indent, 0, std::max(0.0, rowView->bounds().width - indent), rowView->bounds().height});
    rowView->addCell(cell);
  }
  // The delegate is told only after the cells are in place and before the first layout.
  if (delegate) delegate->outlineViewDidAddRowView(*this, *rowView, row);
  rowView->setNeedsLayout(false);
  rowView->layout();
  return rowView;
}

void NSOutlineView::setSelectionHighlightStyle(NSTableViewSelectionHighlightStyle style) {
  highlightStyle_ = style;
  // Row views made later take the style in rowViewAtRow.
  for (const auto& [row, view] : rowViews_) view->setSelectionHighlightStyle(style);
}

void NSOutlineView::setIndentationPerLevel(double points) {
  if (points == indentationPerLevel_) return;
  indentationPerLevel_ = points;
  // Row views are dropped so their cells are placed again with the new indentation.
  dropRowViews();  // the cells take their new places when next made
  setNeedsLayout(true);
}

gfx::Rect NSOutlineView::frameOfOutlineCellAtRow(long row) {
  if (row < 0 || row >= numberOfRows() || !isExpandable(itemAtRow(row))) return {};
  constexpr double kTriangle = 16;
  const gfx::Rect r = rectOfRow(row);
  // The 16-point marker sits at the row's indentation when it follows the cell, else at the left
  // edge; a row that cannot expand has no marker and gets an empty rect.
  const double x = markerFollowsCell_ ? indentationPerLevel_ * static_cast<double>(levelForRow(row)) : 0;
  return {x, r.y, kTriangle, r.height};
}

void NSOutlineView::enumerateAvailableRowViews(const std::function<void(NSTableRowView&, long)>& block) const {
  const auto views = rowViews_;  // the block may reload
  // Only rows whose views have been made are visited.
  for (const auto& [row, view] : views) block(*view, row);
}

void NSOutlineView::layout() {
  for (long row = 0; row < numberOfRows(); ++row) {
    const bool made = rowViews_.count(row) != 0;
    auto view = rowViewAtRow(row, true);
    // A view made in this pass was already laid out by rowViewAtRow, so only views that existed
    // before are laid out again.
    if (view && made) view->layout();
  }
  setNeedsLayout(false);
}

std::shared_ptr<NSView> NSOutlineView::viewAtColumn(long column, long row) {
  if (row < 0 || row >= numberOfRows() || column < 0 || column >= static_cast<long>(columns_.size())) return nullptr;
  // The cache entry is made on first access, and while it stays null the delegate is asked again
  // on each call.
  auto& cell = cells_[{column, row}];
  if (!cell)
    if (auto delegate = delegate_.lock())
      cell = delegate->outlineViewViewForTableColumn(*this, columns_[static_cast<std::size_t>(column)], itemAtRow(row));
  return cell;
}

void NSOutlineView::rightMouseDown(NSEvent& event) {
  auto self = std::static_pointer_cast<NSOutlineView>(shared_from_this());
  // The menu, when menuForEvent gives one, pops up at the click within this outline's coordinates.
  if (auto menu = menuForEvent(event)) popUpContextMenu(menu, event, self);
}

}  // namespace appkit
