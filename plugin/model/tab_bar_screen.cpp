/*
 * Registers the tab-bar screen with no fields beyond the screen's own. Its defaults replace any
 * subviews the screen set.
 */
#include "plugin/model/tab_bar_screen.h"

#include "plugin/model/tab_bar.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelTabBarScreen, TDModelScreen, (ModelOptions{.prefix = "TabBarScreen"}))

void TDModelTabBarScreen::fillDefaultValues() {
  TDModelScreen::fillDefaultValues();
  subviews = {create<TDModelTabBar>()};
}

}  // namespace zelto
