/*
 * Hands out one shared object per known appearance name, so appearances compare by pointer. It
 * tells the two dark ones apart, and from a list of names picks the exact one, or else the plain
 * bright or dark name that a vibrant appearance falls back to.
 */
#include "platform/appkit/appearance.h"

#include <array>

namespace appkit {

RT_DEFINE_CLASS(NSAppearance, rt::Object, "name", "bestMatchFromAppearancesWithNames:")

std::shared_ptr<NSAppearance> NSAppearance::appearanceNamed(std::string_view name) {
  // Built on first call and never freed; any other name falls through to the null return.
  static const auto* all = new std::array<std::shared_ptr<NSAppearance>, 4>{
      std::make_shared<NSAppearance>(NSAppearanceNameAqua), std::make_shared<NSAppearance>(NSAppearanceNameDarkAqua),
      std::make_shared<NSAppearance>(NSAppearanceNameVibrantLight),
      std::make_shared<NSAppearance>(NSAppearanceNameVibrantDark)};
  for (const auto& a : *all)
    if (a->name() == name) return a;
  return nullptr;
}

bool NSAppearance::isDark() const { return name_ == NSAppearanceNameDarkAqua || name_ == NSAppearanceNameVibrantDark; }

std::string NSAppearance::bestMatchFromAppearancesWithNames(const std::vector<std::string>& names) const {
  for (const auto& n : names)
    if (n == name_) return n;
  // Vibrant appearances match their plain counterparts.
  std::string base = isDark() ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua;
  for (const auto& n : names)
    if (n == base) return n;
  return {};
}

}  // namespace appkit
