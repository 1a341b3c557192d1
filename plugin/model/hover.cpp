/*
 * Names the hover effect's stored fields, without a variable ID, and resets them to no curve, zero
 * duration and no CSS.
 */
#include "plugin/model/hover.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelHover, TDModel, (ModelOptions{.withoutVariableID = true}), field("curve", &TDModelHover::curve),
                   field("duration", &TDModelHover::duration), field("css", &TDModelHover::css))

void TDModelHover::fillDefaultValues() {
  TDModel::fillDefaultValues();
  curve.reset();
  duration = 0;
  css.reset();
}

}  // namespace zelto
