#pragma once
// TDModelTextView: a text input field of a form.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "plugin/model/text_properties.h"
#include "plugin/model/view.h"

namespace zelto {

// Names of the keyboard codes, indexed by code.
inline constexpr std::array<const char*, 5> kKeyboardTypeNames = {"Default", "Email", "Number", "URL", "Social"};
inline constexpr std::array<const char*, 2> kKeyboardAppearanceNames = {"Light", "Dark"};
inline constexpr std::array<const char*, 6> kKeyboardReturnTypeNames = {"Done", "Return", "Search",
                                                                        "Next", "Send",   "Go"};

class TDModelTextView : public TDModelView, public TDModelWithTextProperties {
  ZELTO_MODEL(TDModelTextView)
 public:
  std::int32_t keyboardType = 0;        // kKeyboardTypeNames
  std::int32_t keyboardAppearance = 0;  // kKeyboardAppearanceNames
  std::int32_t keyboardReturnType = 0;  // kKeyboardReturnTypeNames
  bool isPassword = false;              // hides what is typed
  bool nativeBackground = true;         // drawn with the platform's own field background
  std::string placeHolder;              // shown while the field is empty
  std::shared_ptr<TDModelColor> phColor;

  void fillDefaultValues() override;

  // Stores the text as given, then names the input after it whatever its
  // current name.
  void setText(std::optional<std::string> text) override;
};

}  // namespace zelto
