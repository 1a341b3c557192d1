// Buttons as their pixels show them: titles and bezels.
#include <gtest/gtest.h>

#include "platform/appkit/control.h"
#include "platform/graphics/bitmap.h"
#include "tests/platform/graphics/pixels.h"

namespace {

using namespace appkit;

TEST(ButtonDrawing, EachLineOfACentredTitleIsCentred) {
  // Borderless, so the only ink is the title's: a short line over a long one.
  for (bool flipped : {false, true}) {
    auto button = NSButton::buttonWithTitle("A\nWWWWWW");
    button->setBordered(false);
    button->setFlipped(flipped);
    button->setFrame({0, 0, 200, 60});
    gfx::Bitmap pixels = button->renderToBitmap();
    for (auto [top, bottom] : {std::pair{0, 30}, std::pair{30, 60}}) {
      auto [first, last] = gfx::testing::inkColumns(pixels, top, bottom);
      ASSERT_GE(first, 0) << top;
      EXPECT_NEAR((first + last) / 2.0, 100, 2) << "rows from " << top << (flipped ? ", flipped" : "");
    }
  }
}

TEST(ButtonDrawing, AnEmptyButtonDrawsItsBezelAsItsStyleDoes) {
  // A 40 × 24 button with neither title nor image, off. Probes in pixels
  // from the top-left: a corner, the middle of the left edge, the middle
  // of the top edge and the centre.
  enum Ink { Clear, Inked };
  struct Case {
    const char* name;
    NSBezelStyle style;
    bool bordered;
    Ink corner, leftEdge, topEdge, centre;
  } cases[] = {
      {"push", NSBezelStyle::Rounded, true, Clear, Inked, Inked, Inked},
      {"square image button", NSBezelStyle::ShadowlessSquare, true, Inked, Inked, Inked, Inked},
      {"borderless image button", NSBezelStyle::ShadowlessSquare, false, Clear, Clear, Clear, Clear},
      {"borderless push", NSBezelStyle::Rounded, false, Clear, Clear, Clear, Clear},
      {"circular", NSBezelStyle::Circular, true, Clear, Clear, Inked, Inked},
      {"disclosure", NSBezelStyle::Disclosure, true, Clear, Clear, Clear, Inked},
      {"inline", NSBezelStyle::Inline, true, Clear, Inked, Inked, Inked},
      {"recessed", NSBezelStyle::Recessed, true, Clear, Clear, Clear, Clear},
  };
  for (const Case& c : cases) {
    auto button = std::make_shared<NSButton>(gfx::Rect{0, 0, 40, 24});
    button->setBezelStyle(c.style);
    button->setBordered(c.bordered);
    gfx::Bitmap pixels = button->renderToBitmap();
    auto ink = [&](int x, int y) { return pixels.pixel(x, y).alpha > 0.5 ? Inked : Clear; };
    EXPECT_EQ(ink(1, 1), c.corner) << c.name;
    EXPECT_EQ(ink(0, 12), c.leftEdge) << c.name;
    EXPECT_EQ(ink(20, 0), c.topEdge) << c.name;
    EXPECT_EQ(ink(20, 12), c.centre) << c.name;
  }
}

TEST(ButtonDrawing, ADisclosureTrianglePointsRightWhenClosedAndDownWhenOpen) {
  for (bool flipped : {false, true}) {
    auto button = std::make_shared<NSButton>(gfx::Rect{0, 0, 20, 20});
    button->setBezelStyle(NSBezelStyle::Disclosure);
    button->setButtonType(NSButtonType::PushOnPushOff);
    button->setFlipped(flipped);
    gfx::Bitmap closed = button->renderToBitmap();
    // How many pixels hold ink along column (or row) `at`.
    auto inkAlong = [](const gfx::Bitmap& b, int at, bool column) {
      int n = 0;
      for (int i = 0; i < (column ? b.height() : b.width()); ++i)
        n += (column ? b.pixel(at, i) : b.pixel(i, at)).alpha > 0.25;
      return n;
    };
    // Pointing right: tall left of the middle, short right of it.
    EXPECT_GT(inkAlong(closed, 8, true), inkAlong(closed, 12, true)) << flipped;
    button->setState(NSControlStateValueOn);
    gfx::Bitmap open = button->renderToBitmap();
    EXPECT_GT(inkAlong(open, 8, false), inkAlong(open, 12, false)) << flipped;  // wide at the top: pointing down
  }
}

}  // namespace
