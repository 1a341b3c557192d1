/*
 * Parses hexadecimal colour text into a Color through fromRGB255.
 */
#include "platform/graphics/color.h"

namespace gfx {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Color> Color::fromHex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
  // Every character is checked before any is converted, so "#12G" fails as a whole.
  for (char c : text)
    if (hexDigit(c) < 0) return std::nullopt;
  auto pair = [&](std::size_t i) { return hexDigit(text[i]) * 16 + hexDigit(text[i + 1]); };
  if (text.size() == 3) {
    // A short digit stands for itself written twice: "f" gives 15 × 17 = 255 and "8" gives 136.
    auto one = [&](std::size_t i) { return hexDigit(text[i]) * 17; };
    return fromRGB255(one(0), one(1), one(2));
  }
  // For example, "#FF800080" gives red 255, green 128, blue 0 and alpha 128/255 ≈ 0.502.
  return fromRGB255(pair(0), pair(2), pair(4), text.size() == 8 ? pair(6) / 255.0 : 1.0);
}

}  // namespace gfx
