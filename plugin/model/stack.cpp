/*
 * Registers the stack's settings. The direction is coded twice, under "type" and under
 * "stackType".
 */
#include "plugin/model/stack.h"

namespace zelto {

using St = TDModelStackView;

ZELTO_DEFINE_MODEL(TDModelStackView, TDModelView, (ModelOptions{.prefix = "stackView"}),
                   field<St>(
                       "type", [](const St& s) { return rt::Value(s.type()); },
                       [](St& s, const rt::Value& v) { return model_detail::fromValue(v, s.stackType); }),
                   field("stackType", &St::stackType), field("align", &St::align), field("spacing", &St::spacing),
                   field("resizesContainer", &St::resizesContainer))

void TDModelStackView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "Stack";
}

}  // namespace zelto
