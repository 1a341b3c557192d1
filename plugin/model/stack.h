#pragma once
// TDModelStackView: lays its children out in a row or a column, with the
// settings the layout engine keeps on stack groups.
#include <cstdint>

#include "plugin/model/view.h"

namespace zelto {

class TDModelStackView : public TDModelView {
  ZELTO_MODEL(TDModelStackView)
 public:
  std::int32_t stackType = 0;  // 0 vertical (a column), 1 horizontal (a row)
  // Across the direction: 0 centred, 1 spread, 2 left, 3 right, 4 bottom,
  // 5 top.
  std::int32_t align = 0;
  float spacing = 0;  // between neighbouring children, in points
  bool resizesContainer = false;  // the stack's frame follows its children

  void fillDefaultValues() override;

  // `stackType` under its older key: coded under both, and when a
  // dictionary holds both, `stackType` (decoded later) wins.
  std::int32_t type() const { return stackType; }
  void setType(std::int32_t type) { stackType = type; }
};

}  // namespace zelto
