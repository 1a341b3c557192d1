#pragma once
// Pixel comparisons for the graphics tests: components within a tolerance,
// and any colour at all when the pixel is transparent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "platform/graphics/bitmap.h"

namespace gfx::testing {

inline ::testing::AssertionResult near(const Color& actual, const Color& expected, double tolerance = 0.02) {
  bool close = std::abs(actual.alpha - expected.alpha) <= tolerance;
  if (close && expected.alpha > tolerance)
    close = std::abs(actual.red - expected.red) <= tolerance && std::abs(actual.green - expected.green) <= tolerance &&
            std::abs(actual.blue - expected.blue) <= tolerance;
  if (close) return ::testing::AssertionSuccess();
  auto text = [](const Color& c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ", " +
           std::to_string(c.alpha) + ")";
  };
  return ::testing::AssertionFailure() << "got " << text(actual) << ", expected " << text(expected);
}

inline constexpr Color kRed{1, 0, 0, 1};
inline constexpr Color kGreen{0, 1, 0, 1};
inline constexpr Color kBlue{0, 0, 1, 1};
inline constexpr Color kClear{0, 0, 0, 0};

// Whether any pixel of the bitmap outside `inside` (pixels) has alpha.
inline bool inkOutside(const Bitmap& b, int x0, int y0, int x1, int y1) {
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if ((x < x0 || x >= x1 || y < y0 || y >= y1) && b.pixel(x, y).alpha > 0) return true;
  return false;
}

// The leftmost and rightmost columns with ink (alpha over a quarter) in the
// rows [top, bottom), all rows when bottom < 0; {-1, -1} when there is none.
inline std::pair<int, int> inkColumns(const Bitmap& b, int top = 0, int bottom = -1) {
  if (bottom < 0) bottom = b.height();
  std::pair<int, int> span{-1, -1};
  for (int x = 0; x < b.width(); ++x)
    for (int y = top; y < bottom; ++y)
      if (b.pixel(x, y).alpha > 0.25) {
        if (span.first < 0) span.first = x;
        span.second = x;
        break;
      }
  return span;
}

inline int inkCount(const Bitmap& b) {
  int count = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) count += b.pixel(x, y).alpha > 0;
  return count;
}

}  // namespace gfx::testing
