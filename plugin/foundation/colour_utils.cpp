#include "plugin/foundation/colour_utils.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace zelto {
namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The text cut into characters (UTF-8 sequences), so lengths count
// characters as the user sees them, not bytes.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// A pair read by a hexadecimal scanner: its leading hexadecimal digits.
unsigned pairValue(std::string_view high, std::string_view low) {
  unsigned value = 0;
  for (std::string_view c : {high, low}) {
    if (c.size() != 1 || !std::isxdigit(static_cast<unsigned char>(c[0]))) break;
    char d = c[0];  // upper case by now
    value = value * 16 + static_cast<unsigned>(d <= '9' ? d - '0' : d - 'A' + 10);
  }
  return value;
}

// Divided in single precision, as the colour components always were.
double component(unsigned value) { return static_cast<double>(static_cast<float>(value) / 255.0f); }

}  // namespace

gfx::Color colorFromHexString(std::string_view text, double alpha) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });

  std::vector<std::string_view> chars = characters(upper);
  if (chars.size() <= 5) return gfx::Color::black();
  if (chars[0] == "0" && chars[1] == "X") chars.erase(chars.begin(), chars.begin() + 2);
  if (!chars.empty() && chars[0] == "#") chars.erase(chars.begin());
  if (chars.size() != 6) return gfx::Color::black();
  return {component(pairValue(chars[0], chars[1])), component(pairValue(chars[2], chars[3])),
          component(pairValue(chars[4], chars[5])), alpha};
}

std::string hexWithAlpha(const gfx::Color& color) {
  auto byte = [](double c) { return static_cast<int>(std::clamp(c, 0.0, 1.0) * 255.999); };
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(color.red), byte(color.green), byte(color.blue),
                byte(color.alpha));
  return buf;
}

}  // namespace zelto
