/*
 * Registers a styled run's persisted fields. Its text is set through setText, and the shared text
 * members are bound to the span through textPropertyField. The run's own flags are coded plainly.
 * The span derives from TDModel rather than from a view.
 */
#include "plugin/model/span.h"

namespace zelto {

using Sp = TDModelSpan;
using P = TDModelWithTextProperties;

ZELTO_DEFINE_MODEL(TDModelSpan, TDModel, (ModelOptions{}), field("isEqualToParent", &Sp::isEqualToParent),
                   textField<Sp>(), textPropertyField<Sp>("font", &P::font),
                   textPropertyField<Sp>("textSize", &P::textSize), textPropertyField<Sp>("textColor", &P::textColor),
                   textPropertyField<Sp>("linebreak", &P::linebreak), textPropertyField<Sp>("alignment", &P::alignment),
                   textPropertyField<Sp>("kern", &P::kern), textPropertyField<Sp>("lineHeight", &P::lineHeight),
                   textPropertyField<Sp>("pSpacing", &P::pSpacing), field("hasUnderline", &Sp::hasUnderline),
                   field("hasStrike", &Sp::hasStrike))

}  // namespace zelto
