/*
 * Gives the web animation record its coded fields and its reset values.
 */
#include "plugin/model/animation_web.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelAnimationWeb, TDModel, (ModelOptions{}), field("delay", &TDModelAnimationWeb::delay),
                   field("duration", &TDModelAnimationWeb::duration),
                   field("curveType", &TDModelAnimationWeb::curveType), field("fromCSS", &TDModelAnimationWeb::fromCSS),
                   field("toCSS", &TDModelAnimationWeb::toCSS), field("name", &TDModelAnimationWeb::name))

void TDModelAnimationWeb::fillDefaultValues() {
  TDModel::fillDefaultValues();
  delay = 0;
  duration = 0;
  // The optional texts are reset to absent, not to empty strings, while delay and duration become
  // 0.
  curveType.reset();
  fromCSS.reset();
  toCSS.reset();
  name.reset();
}

}  // namespace zelto
