#pragma once
// Outline views: rows of items that a data source hands out, the children
// of an expanded item shown under it.
//
// Contract:
// - Items are values; the root is the null value. Rows are rebuilt from the
//   data source by `reloadData` and by expanding or collapsing. Expanded
//   items are remembered by equality, so an item stays open across reloads
//   while an equal item is handed out.
// - Selection is a set of rows; `selectedRow` is the row selected last
//   (-1: none). A user's click (`clickRow`) asks the delegate
//   `outlineViewShouldSelectItem` first, then hands the proposed rows to
//   `outlineViewSelectionIndexesForProposedSelection`, and applies what it
//   answers; `selectRowIndexes` selects without asking, as a program does.
//   A reload keeps the selected rows that still exist.
// - Each shown row has a row view (from the delegate, else a plain
//   NSTableRowView), made lazily by `rowViewAtRow` or for every row by
//   `layout`; its cell views sit inside it. Row views and cells are dropped
//   at each rebuild. The delegate hears `outlineViewDidAddRowView` once per
//   row view made. The outline is flipped: row 0 is at the top.
// - Cells of the first column stand `indentationPerLevel` points in per
//   level (16 unless set); an expandable row's disclosure triangle is its
//   outline cell, at the row's indentation when the marker follows the
//   cell, else at the outline's left edge. The highlight style set reaches every row view,
//   those made already too. These settings hold until set again.
// - `makeViewWithIdentifier` answers the view a registered maker builds for
//   that identifier, else the first view of the nib of that name, else null.
// - A right mouse press asks `menuForEvent` and pops the menu up for the
//   outline.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/toolbar_item.h"
#include "platform/appkit/view.h"
#include "platform/runtime/value.h"

namespace appkit {

class NSOutlineView;
class NSMenu;
class NSEvent;

using NSIndexSet = std::set<long>;

enum class NSTableViewSelectionHighlightStyle { None = -1, Regular = 0, SourceList = 1 };
enum class NSBackgroundStyle { Normal = 0, Emphasized = 1 };

// One row of a table or outline: it holds the row's cells and draws its
// selection.
class NSTableRowView : public NSView {
  RT_CLASS(NSTableRowView)
 public:
  using NSView::NSView;
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  NSTableViewSelectionHighlightStyle selectionHighlightStyle() const { return highlightStyle_; }
  void setSelectionHighlightStyle(NSTableViewSelectionHighlightStyle style) { highlightStyle_ = style; }
  // The cell style that suits the row's look: emphasized while selected.
  NSBackgroundStyle interiorBackgroundStyle() const {
    return selected_ ? NSBackgroundStyle::Emphasized : NSBackgroundStyle::Normal;
  }
  long numberOfColumns() const { return static_cast<long>(cells_.size()); }
  // The cell of the column, or null.
  std::shared_ptr<NSView> viewAtColumn(long column) const;
  // The table puts the cells in, in column order (decorations the row
  // gets besides are no columns).
  void addCell(const std::shared_ptr<NSView>& cell);
  // Draws the selection behind the cells while the row is selected.
  virtual void drawSelectionInRect(gfx::Context& context, const gfx::Rect& dirtyRect) {
    (void)context, (void)dirtyRect;
  }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
  bool isFlipped() const override { return true; }

 private:
  bool selected_ = false;
  std::vector<std::weak_ptr<NSView>> cells_;
  NSTableViewSelectionHighlightStyle highlightStyle_ = NSTableViewSelectionHighlightStyle::Regular;
};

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
  // The rows a user's selection ends with; the proposed ones by default.
  virtual NSIndexSet outlineViewSelectionIndexesForProposedSelection(NSOutlineView& view, const NSIndexSet& proposed) {
    (void)view;
    return proposed;
  }
  // Null: a plain row view.
  virtual std::shared_ptr<NSTableRowView> outlineViewRowViewForItem(NSOutlineView& view, const rt::Value& item) {
    (void)view, (void)item;
    return nullptr;
  }
  virtual void outlineViewDidAddRowView(NSOutlineView& view, NSTableRowView& rowView, long row) {
    (void)view, (void)rowView, (void)row;
  }
  // Zero or less: the outline's `rowHeight`.
  virtual double outlineViewHeightOfRowByItem(NSOutlineView& view, const rt::Value& item) {
    (void)view, (void)item;
    return 0;
  }
};

class NSOutlineView : public NSView {
  RT_CLASS(NSOutlineView)
 public:
  using NSView::NSView;

  void setDataSource(std::weak_ptr<NSOutlineViewDataSource> source) { dataSource_ = std::move(source); }
  void setDelegate(std::weak_ptr<NSOutlineViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<NSOutlineViewDelegate> delegate() const { return delegate_.lock(); }
  // Column identifiers, in order; one "MainColumn" unless set.
  const std::vector<std::string>& tableColumns() const { return columns_; }
  void setTableColumns(std::vector<std::string> identifiers) { columns_ = std::move(identifiers); }
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
  NSTableViewSelectionHighlightStyle selectionHighlightStyle() const { return highlightStyle_; }
  void setSelectionHighlightStyle(NSTableViewSelectionHighlightStyle style);
  double indentationPerLevel() const { return indentationPerLevel_; }
  void setIndentationPerLevel(double points);
  bool indentationMarkerFollowsCell() const { return markerFollowsCell_; }
  void setIndentationMarkerFollowsCell(bool on) { markerFollowsCell_ = on; }
  // The disclosure triangle of the row, in the outline's coordinates; the
  // zero rectangle for a row without one. Subclasses may answer zero to
  // show none.
  virtual gfx::Rect frameOfOutlineCellAtRow(long row);
  bool isFlipped() const override { return true; }

  using ViewMaker = std::function<std::shared_ptr<NSView>(const rt::ObjectPtr& owner)>;
  void registerViewMaker(const std::string& identifier, ViewMaker maker) { makers_[identifier] = std::move(maker); }
  std::shared_ptr<NSView> makeViewWithIdentifier(const std::string& identifier, const rt::ObjectPtr& owner);

  void reloadData();
  void expandItem(const rt::Value& item, bool expandChildren = false);
  void collapseItem(const rt::Value& item);
  bool isItemExpanded(const rt::Value& item) const;
  // Asks the data source; the null root is always expandable.
  bool isExpandable(const rt::Value& item);
  // Moves the child at `from` of `parent` to `to` among the same parent's
  // children, rows below it included, without asking the data source (a
  // reload shows the data source's order again).
  void moveItemAtIndex(long from, const rt::Value& parent, long to);

  long numberOfRows() const { return static_cast<long>(rows_.size()); }
  // The null value for a row out of range.
  rt::Value itemAtRow(long row) const;
  long rowForItem(const rt::Value& item) const;  // the first equal row, or -1
  // The parent of the first row showing the item: null at the top level,
  // or when the item is not shown.
  rt::Value parentForItem(const rt::Value& item) const;
  long levelForRow(long row) const;
  gfx::Rect rectOfRow(long row) const;
  // The row at a point of the outline's bounds, or -1.
  long rowAtPoint(gfx::Point point) const;

  // The row selected last, or -1.
  long selectedRow() const { return selectedRow_; }
  const NSIndexSet& selectedRowIndexes() const { return selected_; }
  bool isRowSelected(long row) const { return selected_.count(row) != 0; }
  void selectRowIndexes(long row);  // only that row; out of range: deselects
  // Rows out of range are left out; `extend` keeps the rows selected now.
  void selectRowIndexes(const NSIndexSet& rows, bool extend);
  void deselectRow(long row);
  void deselectAll();
  // The user clicks a row (with Command: `extend`): selected when the
  // delegate allows it.
  bool clickRow(long row, bool extend = false);

  // The cell of the row in the column, made on first request.
  std::shared_ptr<NSView> viewAtColumn(long column, long row);
  // The row's view, made when asked to; null for a row out of range.
  std::shared_ptr<NSTableRowView> rowViewAtRow(long row, bool makeIfNecessary);
  // Every row view made, with its row.
  void enumerateAvailableRowViews(const std::function<void(NSTableRowView&, long)>& block) const;
  // Makes the row view (and cells) of every row and lays each out.
  void layout() override;

  // The menu of a right click; none by default.
  virtual std::shared_ptr<NSMenu> menuForEvent(NSEvent& event) {
    (void)event;
    return nullptr;
  }
  void rightMouseDown(NSEvent& event) override;

 private:
  struct Row {
    rt::Value item, parent;
    long level = 0;
  };
  void rebuild();
  void addChildren(const rt::Value& item, long level, std::vector<rt::Value>& path);
  double heightOf(long row);
  void dropRowViews();
  void applySelection(NSIndexSet rows, long last);
  std::weak_ptr<NSOutlineViewDataSource> dataSource_;
  std::weak_ptr<NSOutlineViewDelegate> delegate_;
  std::vector<std::string> columns_{"MainColumn"};
  std::map<std::string, ViewMaker> makers_;
  std::vector<rt::Value> expanded_;
  std::vector<Row> rows_;
  std::vector<double> heights_;
  std::map<long, std::shared_ptr<NSTableRowView>> rowViews_;
  std::map<std::pair<long, long>, std::shared_ptr<NSView>> cells_;
  NSIndexSet selected_;
  long selectedRow_ = -1;
  double rowHeight_ = 17;
  bool allowsMultipleSelection_ = false;
  NSTableViewSelectionHighlightStyle highlightStyle_ = NSTableViewSelectionHighlightStyle::Regular;
  double indentationPerLevel_ = 16;
  bool markerFollowsCell_ = true;
};

}  // namespace appkit
