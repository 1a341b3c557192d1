#pragma once
// TDModelTabBarScreen: a screen that starts with a tab bar.
#include "plugin/model/screen.h"

namespace zelto {

class TDModelTabBarScreen : public TDModelScreen {
  ZELTO_MODEL(TDModelTabBarScreen)
 public:
  // The screen's defaults, with one new tab bar as its only subview.
  void fillDefaultValues() override;
};

}  // namespace zelto
