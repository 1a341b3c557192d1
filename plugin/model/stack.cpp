#include "plugin/model/stack.h"

namespace zelto {

using S = TDModelStackView;

ZELTO_DEFINE_MODEL(TDModelStackView, TDModelView, (ModelOptions{.prefix = "stackView"}),
                   field<S>(
                       "type", [](const S& s) { return rt::Value(s.type()); },
                       [](S& s, const rt::Value& v) { return model_detail::fromValue(v, s.stackType); }),
                   field("stackType", &S::stackType), field("align", &S::align), field("spacing", &S::spacing),
                   field("resizesContainer", &S::resizesContainer))

void TDModelStackView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "Stack";
}

}  // namespace zelto
