#pragma once
// Centred text from HTML.
#include <memory>
#include <optional>
#include <string_view>

#include "platform/appkit/attributed_string.h"

namespace zelto {

// The HTML in the font (the system font when none is given; the size
// truncated to whole pixels), without underlines, centred.
std::shared_ptr<appkit::NSMutableAttributedString> stringFromHTML(std::string_view html,
                                                                   const std::optional<appkit::NSFont>& font);

}  // namespace zelto
