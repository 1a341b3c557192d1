#pragma once
// TDModelBar: the style of a navigation bar.
#include "plugin/model/color.h"

namespace zelto {

class TDModelBar : public TDModel {
  ZELTO_MODEL(TDModelBar)
 public:
  bool transparent = false;
  std::shared_ptr<TDModelColor> tint;        // navBarDefaultTintColor
  std::shared_ptr<TDModelColor> color;       // navBarDefaultColor
  std::shared_ptr<TDModelColor> titleColor;  // blackColor
  std::string titleTextSize = "16";
  std::string titleFont = "System";

  void fillDefaultValues() override;
};

}  // namespace zelto
