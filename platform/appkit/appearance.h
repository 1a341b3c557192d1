#pragma once
// Appearances (bright and dark) and their names.
//
// Contract: `appearanceNamed` answers one shared object per known name and
// null for an unknown one, so appearances compare by pointer. A view's
// effective appearance is its own, else its superview's, else its window's,
// else the application's effective appearance.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/object.h"

namespace appkit {

inline constexpr const char* NSAppearanceNameAqua = "NSAppearanceNameAqua";
inline constexpr const char* NSAppearanceNameDarkAqua = "NSAppearanceNameDarkAqua";
inline constexpr const char* NSAppearanceNameVibrantLight = "NSAppearanceNameVibrantLight";
inline constexpr const char* NSAppearanceNameVibrantDark = "NSAppearanceNameVibrantDark";

class NSAppearance : public rt::Object {
  RT_CLASS(NSAppearance)
 public:
  explicit NSAppearance(std::string name) : name_(std::move(name)) {}
  static std::shared_ptr<NSAppearance> appearanceNamed(std::string_view name);

  const std::string& name() const { return name_; }
  bool isDark() const;
  // The first of `names` that this appearance is or derives from; empty when none.
  std::string bestMatchFromAppearancesWithNames(const std::vector<std::string>& names) const;

 private:
  std::string name_;
};

}  // namespace appkit
