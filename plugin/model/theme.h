#pragma once
// TDModelTheme: the app's theme with its navigation bar and fonts.
#include "plugin/model/bar.h"
#include "plugin/model/font.h"

namespace zelto {

class TDModelTheme : public TDModel {
  ZELTO_MODEL(TDModelTheme)
 public:
  std::shared_ptr<TDModelBar> navBar;  // a new bar
  std::int32_t statusbarType = 2;
  std::string name = "Untitled Theme";  // an app's own theme is "Default Theme"
  rt::Value recentFonts;                // a list, empty by default
  rt::Value recentFontsFamilies;        // a list, empty by default
  // Set by the web font catalogue when it collects an app's fonts; absent
  // (not empty) until then.
  std::optional<std::vector<std::shared_ptr<TDModelFont>>> fonts;
  rt::Value fontsCssMapping;  // a map; absent (null) by default

  void fillDefaultValues() override;

  // Appends, in order, each font of `other`'s list that this theme's list
  // holds no equal font for (font equality). A theme without a font list
  // gains nothing.
  void mergeFonts(const TDModelTheme& other);
};

}  // namespace zelto
