/*
 * Wraps the HTML in a span carrying the font's name and whole-pixel size, with underlines off,
 * then parses it into attributed text and centres it.
 */
#include "plugin/foundation/html_text.h"

#include <string>

namespace zelto {

std::shared_ptr<appkit::NSMutableAttributedString> stringFromHTML(std::string_view html,
                                                                   const std::optional<appkit::NSFont>& font) {
  appkit::NSFont used = font.value_or(appkit::NSFont::systemFont());
  // The size is truncated, not rounded: a 13.7-point font gives "font-size:13px".
  std::string wrapped = "<span style=\"font-family:'" + used.fontName + "'; text-decoration: none; font-size:" +
                        std::to_string(static_cast<int>(used.pointSize)) + "px;\">" + std::string(html) + "</span>";
  auto text = appkit::NSMutableAttributedString::fromHTML(wrapped);
  text->setAlignment(appkit::NSTextAlignment::Center);
  return text;
}

}  // namespace zelto
