#include "plugin/foundation/colour_utils.h"

#include <gtest/gtest.h>

namespace {

using gfx::Color;

// A component as the hex reader makes it: divided by 255 in single precision.
double c(int byte) { return static_cast<float>(byte) / 255.0f; }

std::string describe(const Color& color) {
  return "(" + std::to_string(color.red) + ", " + std::to_string(color.green) + ", " + std::to_string(color.blue) +
         ", " + std::to_string(color.alpha) + ")";
}

TEST(ColourUtilsTest, ColourFromHexText) {
  struct Case {
    const char* text;
    double alpha;
    Color expected;
  };
  const Case cases[] = {
      {"ff0000", 0.5, {1, 0, 0, 0.5}},
      {"#00FF00", 0.3, {0, 1, 0, 0.3}},
      {"0x#00FF00", 1, {0, 1, 0, 1}},
      {"0X112233", 1, {c(0x11), c(0x22), c(0x33), 1}},
      {" \t#0080ff\n", 1, {0, c(0x80), 1, 1}},
      {"#1G2H3I", 1, {c(1), c(2), c(3), 1}},   // each pair counts its leading hex digits
      {"#G10000", 0.5, {0, 0, 0, 0.5}},        // a pair without one reads as 0
      {"#éé0000", 0.5, {0, 0, 0, 0.5}},        // six characters, though more bytes
      {"#12345", 0.5, Color::black()},         // six characters in all: too short
      {"abcd", 0.5, Color::black()},
      {"", 0.5, Color::black()},
      {"#1234567", 0.5, Color::black()},
      {"0x#12", 0.5, Color::black()},
  };
  for (const Case& k : cases) {
    Color got = zelto::colorFromHexString(k.text, k.alpha);
    EXPECT_EQ(got, k.expected) << k.text << " gave " << describe(got);
  }
}

TEST(ColourUtilsTest, HexWithAlpha) {
  const std::pair<Color, std::string> cases[] = {
      {{1, 1, 1, 1}, "#ffffffff"},
      {{0, 0, 0, 0}, "#00000000"},
      {{0.5, 0.25, 0, 1}, "#7f3f00ff"},  // 127.9995 and 63.99975, truncated
      {{1 / 255.0, 0, 0, 0.5}, "#0100007f"},
      {{c(0x80), c(0x0f), c(0xfe), 1}, "#800ffeff"},
  };
  for (const auto& [color, expected] : cases) EXPECT_EQ(zelto::hexWithAlpha(color), expected);
}

}  // namespace
