/*
 * Declares the navigation bar style's stored fields by name and resets them to a fixed default
 * style, each default colour being a fresh colour object.
 */
#include "plugin/model/bar.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelBar, TDModel, (ModelOptions{}), field("transparent", &TDModelBar::transparent),
                   field("tint", &TDModelBar::tint), field("color", &TDModelBar::color),
                   field("titleColor", &TDModelBar::titleColor), field("titleTextSize", &TDModelBar::titleTextSize),
                   field("titleFont", &TDModelBar::titleFont))

void TDModelBar::fillDefaultValues() {
  TDModel::fillDefaultValues();
  transparent = false;
  tint = TDModelColor::navBarDefaultTintColor();
  color = TDModelColor::navBarDefaultColor();
  titleColor = TDModelColor::blackColor();
  titleTextSize = "16";
  titleFont = "System";
}

}  // namespace zelto
