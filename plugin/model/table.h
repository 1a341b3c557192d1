#pragma once
// TDModelTableView: a header, a footer and a list of cells. Its children
// are not stored but derived from those parts; the cells are prototypes
// repeated for data unless the table is static.
//
// The stored `subviews` of the view stays empty: setting it is ignored.
// Read the children through `currentSubviews()`.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/model/data_list.h"
#include "plugin/model/view.h"

namespace zelto {

class TDModelCellView : public TDModelView {
  ZELTO_MODEL(TDModelCellView)
 public:
  void fillDefaultValues() override;
  // A change inside a cell is reported by the cell itself.
  void subviewDidUpdate() override;
};

class TDModelTableView : public TDModelView {
  ZELTO_MODEL(TDModelTableView)
 public:
  std::vector<TDModelViewPtr> cells;  // in order; normally cell views
  std::shared_ptr<TDModelDataList> dataList;  // fills the cells
  TDModelViewPtr header;
  TDModelViewPtr footer;
  TDModelViewPtr sectionHeader;
  // Each flag is meant to be set only while its view is present; the
  // derived lists pass over a flagged view that is missing.
  bool hasHeader = false;
  bool hasFooter = false;
  bool hasSectionHeader = false;
  bool isStatic = false;  // the cells are fixed content rather than prototypes
  bool hasSeperator = true;
  float seperatorOffset = 15;  // points
  std::shared_ptr<TDModelColor> seperatorColor;
  bool pagingEnabled = false;

  void fillDefaultValues() override;

  // The shown header, then the cells from last to first if the table is
  // static, then the shown footer.
  std::vector<TDModelViewPtr> currentSubviews() const override;
  // The same, with the cells whether static or not.
  std::vector<TDModelViewPtr> subviewsForTreeView() const override;
  std::vector<TDModelViewPtr> subviewsPrototypes() const override { return cells; }
  // Every cell's ID in order, then the shown header's and footer's.
  std::vector<std::optional<std::string>> allVariableIDs() const override;
  bool builderShouldGenerateSubviews() const override { return false; }
  // Drops the header or footer (identity) with its flag; else, unless the
  // cells are prototypes of a data list, every cell equal to `view`.
  void removeSubview(const TDModelViewPtr& view) override;

 private:
  std::vector<TDModelViewPtr> children(bool withCells) const;
};

}  // namespace zelto
