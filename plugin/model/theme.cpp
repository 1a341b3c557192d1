/*
 * Registers a theme's persisted fields and starting values. mergeFonts adds another theme's fonts
 * that this theme does not already hold.
 */
#include "plugin/model/theme.h"

#include <algorithm>

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelTheme, TDModel, (ModelOptions{}), field("navBar", &TDModelTheme::navBar),
                   field("statusbarType", &TDModelTheme::statusbarType), field("name", &TDModelTheme::name),
                   field("recentFonts", &TDModelTheme::recentFonts),
                   field("recentFontsFamilies", &TDModelTheme::recentFontsFamilies),
                   field("fonts", &TDModelTheme::fonts), field("fontsCssMapping", &TDModelTheme::fontsCssMapping))

void TDModelTheme::fillDefaultValues() {
  TDModel::fillDefaultValues();
  navBar = create<TDModelBar>();
  statusbarType = 2;
  name = "Untitled Theme";
  recentFonts = rt::Value::Array{};
  recentFontsFamilies = rt::Value::Array{};
  // There is no font list after the defaults, so mergeFonts does nothing until a list is set.
  fonts.reset();
  fontsCssMapping = rt::Value();
}

void TDModelTheme::mergeFonts(const TDModelTheme& other) {
  // Nothing is merged unless both themes have a font list.
  if (!fonts || !other.fonts) return;
  // Copy first: merging a theme into itself must not walk a growing list.
  const auto incoming = *other.fonts;
  for (const auto& font : incoming) {
    bool held = std::any_of(fonts->begin(), fonts->end(), [&](const std::shared_ptr<TDModelFont>& mine) {
      // If either font pointer is null, the two match only when both are null. Otherwise they are
      // compared by value.
      if (!mine || !font) return mine == font;
      return mine->isEqual(*font);
    });
    // The check runs against the growing list, so repeated fonts in the incoming list are added
    // only once.
    if (!held) fonts->push_back(font);
  }
}

}  // namespace zelto
