/*
 * Walks the UTF-8 bytes once, copying ASCII and writing each well-formed sequence as one or two
 * lower-case UTF-16 escape units.
 */
#include "platform/foundation/string_encoding.h"

#include <cstdio>

namespace ns {

std::string nonLossyASCII(std::string_view text) {
  std::string out;
  auto unit = [&out](unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", value & 0xFFFF);
    out += buffer;
  };
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead == '\\') out += '\\';
      out += char(lead);
      ++i;
      continue;
    }
    // The lead byte's top bits give the sequence length (110 two, 1110 three, 11110 four);
    // continuation or other bytes give 0 and are escaped alone.
    std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!valid) {
      unit(lead);
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: C3 A9 gives 0x03 then (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    // U+1F600 becomes 0xF600 after the subtraction, then units D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

}  // namespace ns
