/*
 * Registers the text input's persisted fields. The text goes through setText, followed by the
 * shared text members and the keyboard and placeholder settings. A new input is a 150 by 30 white
 * field holding left-aligned, 12-point black system text.
 */
#include "plugin/model/text_view.h"

namespace zelto {

using T = TDModelTextView;
using P = TDModelWithTextProperties;

ZELTO_DEFINE_MODEL(TDModelTextView, TDModelView, (ModelOptions{.prefix = "Text"}), textField<T>(),
                   textPropertyField<T>("font", &P::font), textPropertyField<T>("textSize", &P::textSize),
                   textPropertyField<T>("textColor", &P::textColor), textPropertyField<T>("linebreak", &P::linebreak),
                   textPropertyField<T>("alignment", &P::alignment), textPropertyField<T>("kern", &P::kern),
                   textPropertyField<T>("lineHeight", &P::lineHeight), textPropertyField<T>("pSpacing", &P::pSpacing),
                   field("keyboardType", &T::keyboardType), field("keyboardAppearance", &T::keyboardAppearance),
                   field("keyboardReturnType", &T::keyboardReturnType), field("isPassword", &T::isPassword),
                   field("nativeBackground", &T::nativeBackground), field("placeHolder", &T::placeHolder),
                   field("phColor", &T::phColor))

void TDModelTextView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  width = 150;
  height = 30;
  color = TDModelColor::whiteColor();
  viewName = "Text";
  // This is an empty string, not an absent one. It is assigned directly to the member, so no
  // renaming happens.
  text_ = "";
  font = "System";
  textSize = "12";
  textColor = TDModelColor::blackColor();
  alignment = 2;
}

void TDModelTextView::setText(std::optional<std::string> text) {
  // The text is copied here rather than moved, because nameViewAfterText reads it afterwards.
  text_ = text;
  nameViewAfterText(*this, text);
}

}  // namespace zelto
