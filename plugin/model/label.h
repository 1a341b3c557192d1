#pragma once
// TDModelLabel: a static text element, the model of a host text layer.
// When its text mixes styles, `spans` holds the styled runs in text order.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/model/span.h"
#include "plugin/model/text_properties.h"
#include "plugin/model/view.h"

namespace zelto {

class TDModelLabel : public TDModelView, public TDModelWithTextProperties {
  ZELTO_MODEL(TDModelLabel)
 public:
  std::int32_t lines = 0;  // the most lines shown; 0: no limit
  bool isMinWidth = false;  // fixed width whose height holds at its natural width
  bool isAutoWidth = false;  // the text layer grows with its text
  bool hasUnderline = false;
  bool hasBullets = false;
  bool hasNumbers = false;
  bool hasStrike = false;
  std::optional<std::vector<std::shared_ptr<TDModelSpan>>> spans;  // absent when the text has one style

  void fillDefaultValues() override;

  // Stores the text with every line separator (U+2028) made a line feed.
  // A label still named "View" is then named after the text as given.
  void setText(std::optional<std::string> text) override;

  // The macOS name of a stored font name: ".X" gives "X", "SFUIText"
  // "SFUIText-Regular", "System" "SF UI Text", any other name itself.
  static std::optional<std::string> fixFontNameForMacOS(const std::optional<std::string>& name);
};

}  // namespace zelto
