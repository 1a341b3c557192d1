/*
 * Declares a label's stored fields, most of them routed through the shared text properties. It
 * sets label defaults on top of a view's, and stores text with line separators turned into
 * newlines.
 */
#include "plugin/model/label.h"

namespace zelto {

using L = TDModelLabel;
using P = TDModelWithTextProperties;

ZELTO_DEFINE_MODEL(TDModelLabel, TDModelView, (ModelOptions{.prefix = "Label"}), textField<L>(),
                   textPropertyField<L>("font", &P::font), textPropertyField<L>("textSize", &P::textSize),
                   textPropertyField<L>("textColor", &P::textColor), field("lines", &L::lines),
                   textPropertyField<L>("linebreak", &P::linebreak), textPropertyField<L>("alignment", &P::alignment),
                   textPropertyField<L>("kern", &P::kern), textPropertyField<L>("lineHeight", &P::lineHeight),
                   textPropertyField<L>("pSpacing", &P::pSpacing), field("isMinWidth", &L::isMinWidth),
                   field("isAutoWidth", &L::isAutoWidth), field("hasUnderline", &L::hasUnderline),
                   field("hasBullets", &L::hasBullets), field("hasNumbers", &L::hasNumbers),
                   field("hasStrike", &L::hasStrike), field("spans", &L::spans))

void TDModelLabel::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  // Written straight to text_, not through setText, so no conversion or renaming happens here.
  text_ = "Text";
  font = "System";
  textSize = "12";
  textColor = TDModelColor::blackColor();
  viewName = "Label";
}

void TDModelLabel::setText(std::optional<std::string> text) {
  std::optional<std::string> stored = text;
  if (stored) {
    static const std::string kLineSeparator = "\u2028";
    for (std::size_t at = 0; (at = stored->find(kLineSeparator, at)) != std::string::npos; ++at)
      stored->replace(at, kLineSeparator.size(), "\n");
  }
  text_ = std::move(stored);
  // A name other than the default view name is kept, even one the user
  // did not choose.
  if (viewName == "View") nameViewAfterText(*this, text);
}

// The checks run in order, so ".System" loses its dot and is returned as "System", not mapped to
// "SF UI Text".
std::optional<std::string> TDModelLabel::fixFontNameForMacOS(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  // Only one leading dot is removed.
  if (name->starts_with(".")) return name->substr(1);
  if (*name == "SFUIText") return "SFUIText-Regular";
  if (*name == "System") return "SF UI Text";
  return name;
}

}  // namespace zelto
