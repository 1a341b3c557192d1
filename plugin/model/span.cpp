#include "plugin/model/span.h"

namespace zelto {

using S = TDModelSpan;
using P = TDModelWithTextProperties;

ZELTO_DEFINE_MODEL(TDModelSpan, TDModel, (ModelOptions{}), field("isEqualToParent", &S::isEqualToParent),
                   textField<S>(), textPropertyField<S>("font", &P::font),
                   textPropertyField<S>("textSize", &P::textSize), textPropertyField<S>("textColor", &P::textColor),
                   textPropertyField<S>("linebreak", &P::linebreak), textPropertyField<S>("alignment", &P::alignment),
                   textPropertyField<S>("kern", &P::kern), textPropertyField<S>("lineHeight", &P::lineHeight),
                   textPropertyField<S>("pSpacing", &P::pSpacing), field("hasUnderline", &S::hasUnderline),
                   field("hasStrike", &S::hasStrike))

}  // namespace zelto
