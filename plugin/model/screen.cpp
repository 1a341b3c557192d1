/*
 * Registers the screen's persisted fields and its starting artboard size and name. The title is
 * coded through accessors, so a decoded title renames the screen the same way setting it does.
 */
#include "plugin/model/screen.h"

namespace zelto {

using S = TDModelScreen;

ZELTO_DEFINE_MODEL(TDModelScreen, TDModelView, (ModelOptions{}),
                   field<S>(
                       "title", [](const S& s) { return rt::Value(s.title()); },
                       [](S& s, const rt::Value& v) {
                         // A non-string title is refused with false and the title is left
                         // unchanged.
                         if (!v.isString()) return false;
                         s.setTitle(v.string());
                         return true;
                       }),
                   field("isAppRoot", &S::isAppRoot), field("isSelectedInEditor", &S::isSelectedInEditor),
                   field("statusBarType", &S::statusBarType), field("navBehaviour", &S::navBehaviour),
                   field("selectedBreakpoint", &S::selectedBreakpoint),
                   field("enabledBreakpoints", &S::enabledBreakpoints), field("exportCacheKey", &S::exportCacheKey),
                   field("imageFilenames", &S::imageFilenames))

void TDModelScreen::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  // A new screen starts at 375 by 667 points.
  width = 375;
  height = 667;
  viewName = "Screen";
}

void TDModelScreen::setTitle(std::string title) {
  title_ = std::move(title);
  // Example: the title "Home" gives "Screen: Home" unless the user named the screen. An empty
  // title leaves the current name alone; nameViewAfterText instead resets the name for empty text.
  if (!userChangedViewName && !title_.empty()) viewName = "Screen: " + title_;
}

}  // namespace zelto
