/*
 * Registers the four sides as persisted fields and resets them, together with the unregistered
 * input mode, to zero when defaults are filled.
 */
#include "plugin/model/view_padding.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelViewPadding, TDModel, (ModelOptions{}), field("top", &TDModelViewPadding::top),
                   field("right", &TDModelViewPadding::right), field("bottom", &TDModelViewPadding::bottom),
                   field("left", &TDModelViewPadding::left))

void TDModelViewPadding::fillDefaultValues() {
  TDModel::fillDefaultValues();
  top = right = bottom = left = 0;
  userInputs = 0;
}

}  // namespace zelto
