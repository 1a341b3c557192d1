/*
 * Registers cells and tables. A table's children come from its header, cells and footer through
 * children(), and each derived list chooses whether to include the cells. Removal acts on those
 * parts directly instead of on the stored subviews.
 */
#include "plugin/model/table.h"

namespace zelto {

// ---- cell ----

ZELTO_DEFINE_MODEL(TDModelCellView, TDModelView, (ModelOptions{.prefix = "Cell"}))

void TDModelCellView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  height = 55;
}

// When something inside a cell changes, the cell posts the update notification itself.
void TDModelCellView::subviewDidUpdate() { postUpdateNotification(); }

// ---- table ----

using Tb = TDModelTableView;

// The setter for "subviews" ignores the value and returns true, so decoding this key always counts
// as a success.
ZELTO_DEFINE_MODEL(TDModelTableView, TDModelView, (ModelOptions{.prefix = "Table"}),
                   // Derived: coded for the readers of the exported model,
                   // never taken back.
                   field<Tb>(
                       "subviews", [](const Tb& t) { return model_detail::toValue(t.currentSubviews()); },
                       [](Tb&, const rt::Value&) { return true; }),
                   field("cells", &Tb::cells), field("dataList", &Tb::dataList), field("header", &Tb::header),
                   field("footer", &Tb::footer), field("sectionHeader", &Tb::sectionHeader),
                   field("hasHeader", &Tb::hasHeader), field("hasFooter", &Tb::hasFooter),
                   field("hasSectionHeader", &Tb::hasSectionHeader), field("isStatic", &Tb::isStatic),
                   field("hasSeperator", &Tb::hasSeperator), field("seperatorOffset", &Tb::seperatorOffset),
                   field("seperatorColor", &Tb::seperatorColor), field("pagingEnabled", &Tb::pagingEnabled))

void TDModelTableView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  // A new table is 320 by 320 points, with separators inset by 15.
  width = height = 320;
  viewName = "Table";
  hasSeperator = true;
  seperatorOffset = 15;
  seperatorColor = TDModelColor::tableSeperatorDefaultColor();
}

std::vector<TDModelViewPtr> TDModelTableView::children(bool withCells) const {
  std::vector<TDModelViewPtr> out;
  if (hasHeader && header) out.push_back(header);
  // The cells are reversed. For example, cells c1, c2, c3 sit between the header and the footer as
  // c3, c2, c1.
  if (withCells) out.insert(out.end(), cells.rbegin(), cells.rend());
  if (hasFooter && footer) out.push_back(footer);
  return out;
}

// In a non-static table only the header and footer appear here; the cells are reported as
// prototypes instead.
std::vector<TDModelViewPtr> TDModelTableView::currentSubviews() const { return children(isStatic); }

std::vector<TDModelViewPtr> TDModelTableView::subviewsForTreeView() const { return children(true); }

std::vector<std::optional<std::string>> TDModelTableView::allVariableIDs() const {
  std::vector<std::optional<std::string>> ids;
  // Here the cells keep their stored order, unlike children(). Null cells are skipped.
  for (const auto& cell : cells)
    if (cell) ids.push_back(cell->variableID);
  if (hasHeader && header) ids.push_back(header->variableID);
  if (hasFooter && footer) ids.push_back(footer->variableID);
  return ids;
}

void TDModelTableView::removeSubview(const TDModelViewPtr& view) {
  if (!view) return;
  // The header and footer are matched by pointer identity, and clearing one also clears its flag.
  if (view == header) {
    header = nullptr;
    hasHeader = false;
  } else if (view == footer) {
    footer = nullptr;
    hasFooter = false;
  } else if (!(dataList && !isStatic)) {
    // Cells are compared by value with isEqual, so every cell equal to view is dropped, not only
    // the same pointer. Null cells are kept.
    std::erase_if(cells, [&](const TDModelViewPtr& cell) { return cell && cell->isEqual(*view); });
  }
}

}  // namespace zelto
