/*
 * Tests building a Color from 0–255 components and from hex text, including the inputs that
 * fromHex rejects.
 */
#include <gtest/gtest.h>

#include "platform/graphics/color.h"

namespace gfx {
namespace {

TEST(ColorTest, FromRGB255AndWhite) {
  // Each component is divided by 255, so 51 gives 0.2.
  EXPECT_EQ(Color::fromRGB255(255, 0, 51), (Color{1, 0, 0.2, 1}));
  EXPECT_EQ(Color::fromRGB255(69, 192, 255, 0.3).alpha, 0.3);
  EXPECT_EQ(Color::fromWhite255(242), (Color{242 / 255.0, 242 / 255.0, 242 / 255.0, 1}));
}

TEST(ColorTest, FromHex) {
  struct Case {
    const char* text;
    std::optional<Color> expected;
  } cases[] = {
      {"#ff0000", Color{1, 0, 0, 1}},
      {"00FF00", Color{0, 1, 0, 1}},
      {"#0000ff80", Color{0, 0, 1, 128 / 255.0}},
      {"#fff", Color{1, 1, 1, 1}},
      {"", std::nullopt},
      {"#ff00", std::nullopt},
      {"#gg0000", std::nullopt},
      {"##ff0000", std::nullopt},
  };
  // 3, 6 or 8 hex digits are accepted after at most one '#', and the 8-digit form carries alpha
  // last. Other lengths, non-hex digits or a second '#' give nullopt.
  for (const Case& c : cases) EXPECT_EQ(Color::fromHex(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace gfx
