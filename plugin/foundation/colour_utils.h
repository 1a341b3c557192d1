#pragma once
// Colours from and to hexadecimal text.
#include <string>
#include <string_view>

#include "platform/graphics/color.h"

namespace zelto {

// "RRGGBB" with an optional "0x" and then "#" prefix, blanks around it
// ignored, with the given alpha. Text of 5 characters or fewer, or of any
// length but six after the prefixes, is opaque black (the alpha is not
// applied). Each pair counts its leading hexadecimal digits only, so "G1"
// reads as 0 and "1G" as 1.
gfx::Color colorFromHexString(std::string_view text, double alpha);

// "#rrggbbaa" in lower case; each component is scaled by 255.999 and
// truncated, so 1.0 gives ff.
std::string hexWithAlpha(const gfx::Color& color);

}  // namespace zelto
