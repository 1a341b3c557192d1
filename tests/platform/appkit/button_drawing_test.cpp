// Buttons as their pixels show them: titles and bezels.
#include <gtest/gtest.h>

#include "platform/appkit/control.h"
#include "platform/graphics/bitmap.h"

namespace {

using namespace appkit;

// Columns [first, last] holding ink within the rows [top, bottom), or {-1, -1}.
std::pair<int, int> buttonInkColumns(const gfx::Bitmap& b, int top, int bottom) {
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

TEST(ButtonDrawing, EachLineOfACentredTitleIsCentred) {
  // Borderless, so the only ink is the title's: a short line over a long one.
  for (bool flipped : {false, true}) {
    auto button = NSButton::buttonWithTitle("A\nWWWWWW");
    button->setBordered(false);
    button->setFlipped(flipped);
    button->setFrame({0, 0, 200, 60});
    gfx::Bitmap pixels = button->renderToBitmap();
    for (auto [top, bottom] : {std::pair{0, 30}, std::pair{30, 60}}) {
      auto [first, last] = buttonInkColumns(pixels, top, bottom);
      ASSERT_GE(first, 0) << top;
      EXPECT_NEAR((first + last) / 2.0, 100, 2) << "rows from " << top << (flipped ? ", flipped" : "");
    }
  }
}

}  // namespace
