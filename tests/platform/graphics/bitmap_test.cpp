/*
 * Tests Bitmap, a pixel buffer in premultiplied 32-bit ARGB with a scale of pixels per point. They
 * cover size and stride, pixel reads and writes at and beyond the edges, and copy and move as
 * values. They also cover reshape reusing memory, and the tint and flip helpers, which return new
 * bitmaps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "platform/graphics/bitmap.h"
#include "pixels.h"

namespace gfx {
namespace {

using testing::kBlue;
using testing::kClear;
using testing::kGreen;
using testing::kRed;
using testing::near;

TEST(BitmapTest, SizesScaleAndPixels) {
  // 4×2 pixels at scale 2 make a size of 2×1 points. Each row is 4 pixels × 4 bytes = 16 bytes.
  Bitmap b(4, 2, 2);
  EXPECT_EQ(b.size(), (Size{2, 1}));
  EXPECT_EQ(b.stride(), 16);
  EXPECT_TRUE(near(b.pixel(3, 1), kClear));

  b.setPixel(1, 1, {1, 0.5, 0, 0.5});
  // Alpha 0.5 gives 0x80. Red 1×0.5 premultiplied gives 0x80, green 0.5×0.5 = 0.25 gives 0x40, and
  // blue gives 0x00.
  EXPECT_EQ(b.rawPixel(1, 1), 0x80804000u);  // premultiplied ARGB
  EXPECT_TRUE(near(b.pixel(1, 1), {1, 0.5, 0, 0.5}));
  b.setPixel(9, 9, kRed);  // outside: ignored
  // An out-of-range rawPixel reads 0 and an out-of-range pixel reads clear, rather than failing.
  EXPECT_EQ(b.rawPixel(9, 9), 0u);
  EXPECT_TRUE(near(b.pixel(-1, 0), kClear));

  // 10.2 points × 2 = 20.4, rounded up to 21 pixels.
  EXPECT_EQ(Bitmap::withPointSize({10.2, 3}, 2).width(), 21);
  // Negative, oversized, overflowing, NaN and zero sizes all produce an empty bitmap rather than
  // an error.
  EXPECT_TRUE(Bitmap(-3, 5).isEmpty());
  EXPECT_TRUE(Bitmap(Bitmap::kMaxSide + 1, 1).isEmpty());
  EXPECT_TRUE(Bitmap::withPointSize({1e12, 1}).isEmpty());
  EXPECT_TRUE(Bitmap::withPointSize({std::nan(""), 1}).isEmpty());
  EXPECT_TRUE(Bitmap::withPointSize({5, 0}).isEmpty());
  // A scale of 0 is taken as 1.
  EXPECT_EQ(Bitmap(1, 1, 0).scale(), 1);
}

TEST(BitmapTest, IsAValue) {
  Bitmap b(3, 2, 2);
  b.setPixel(2, 1, kRed);
  Bitmap copy = b;
  EXPECT_EQ(copy, b);
  copy.setPixel(0, 0, kBlue);  // the copy has pixels of its own
  EXPECT_NE(copy, b);
  EXPECT_TRUE(near(b.pixel(0, 0), kClear));
  copy = b;
  EXPECT_EQ(copy, b);
  // Equality also compares scale: the same pixels at another scale are unequal.
  EXPECT_NE(Bitmap(3, 2, 1), Bitmap(3, 2, 2));
  EXPECT_EQ(Bitmap(), Bitmap(0, 5));

  Bitmap moved = std::move(copy);
  EXPECT_EQ(moved, b);
  EXPECT_TRUE(copy.isEmpty());  // NOLINT(bugprone-use-after-move): what a move leaves
  copy = moved;
  EXPECT_EQ(copy, b);
}

TEST(BitmapTest, ReshapeKeepsMemoryThatHoldsTheNewSize) {
  Bitmap b(6, 4, 2);
  b.fill(kRed);
  const std::uint32_t* memory = b.data();
  // 3×5 = 15 pixels fit in the 24 held for 6×4, so the memory is reused and true is returned.
  ASSERT_TRUE(b.reshape(3, 5));  // 15 of the 24 pixels: kept as they lay
  EXPECT_EQ(b.data(), memory);
  EXPECT_EQ(b.width(), 3);
  EXPECT_EQ(b.height(), 5);
  EXPECT_EQ(b.scale(), 2);
  EXPECT_TRUE(near(b.pixel(2, 4), kRed));
  EXPECT_TRUE(near(b.pixel(3, 0), kClear));  // outside the new size
  Bitmap copy = b;  // a value of the new size
  EXPECT_EQ(copy, b);
  EXPECT_EQ(copy.width(), 3);
  Bitmap moved = std::move(copy);  // a copy takes only what it shows
  EXPECT_TRUE(moved.reshape(5, 3));
  // The moved bitmap holds only 15 pixels, so 5×3 fits and 6×4 does not; false means the memory
  // was made anew.
  EXPECT_FALSE(moved.reshape(6, 4));
  // b's memory still holds its first 24 pixels, so going back to 6×4 reuses it.
  ASSERT_TRUE(b.reshape(6, 4));   // the first memory still holds its first size
  EXPECT_FALSE(b.reshape(7, 4));  // more than it holds: made anew, transparent
  EXPECT_EQ(b, Bitmap(7, 4, 2));
  for (auto [w, h] : {std::pair{0, 3}, {-1, 2}, {Bitmap::kMaxSide + 1, 1}}) {
    Bitmap c(4, 4);
    // Invalid sizes return false and leave the bitmap empty.
    EXPECT_FALSE(c.reshape(w, h)) << w << "x" << h;
    EXPECT_TRUE(c.isEmpty()) << w << "x" << h;
  }
}

TEST(BitmapTest, TintKeepsAlphaAndTakesTheColour) {
  Bitmap b(3, 1);
  b.setPixel(0, 0, kRed);
  b.setPixel(1, 0, {0, 1, 0, 0.5});
  struct Case {
    Color tint;
    Color expected[3];
  } cases[] = {
      {kBlue, {kBlue, {0, 0, 1, 0.5}, kClear}},
      {Color::white(), {Color::white(), {1, 1, 1, 0.5}, kClear}},
      // A half-transparent tint mixes with what is there.
      {{0, 0, 1, 0.5}, {{0.5, 0, 0.5, 1}, {0, 0.5, 0.5, 0.5}, kClear}},
  };
  for (const Case& c : cases) {
    Bitmap t = tinted(b, c.tint);
    for (int x = 0; x < 3; ++x) EXPECT_TRUE(near(t.pixel(x, 0), c.expected[x])) << x;
  }
  EXPECT_TRUE(near(b.pixel(0, 0), kRed));  // the original is untouched
}

TEST(BitmapTest, FlipsMirrorPixels) {
  Bitmap b(3, 2, 2);
  const Color colours[2][3] = {{kRed, kGreen, kBlue}, {kClear, Color::white(), Color::black()}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.setPixel(x, y, colours[y][x]);

  Bitmap h = flippedHorizontally(b), v = flippedVertically(b);
  EXPECT_EQ(h.scale(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // With width 3, h maps x to 2 − x; with height 2, v maps y to 1 − y.
      EXPECT_EQ(h.pixel(x, y), b.pixel(2 - x, y));
      EXPECT_EQ(v.pixel(x, y), b.pixel(x, 1 - y));
    }
  // Flipping twice gives back the original.
  EXPECT_EQ(flippedHorizontally(h), b);
  EXPECT_TRUE(flippedVertically(Bitmap()).isEmpty());
}

}  // namespace
}  // namespace gfx
