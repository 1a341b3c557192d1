// A view's shadow is drawn under it by its superview, offset y up as the
// platform has it, in flipped and unflipped superviews alike.
#include <gtest/gtest.h>

#include "../graphics/pixels.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/view.h"
#include "platform/graphics/bitmap.h"

namespace view_shadow_test {

using namespace appkit;

class Flipped : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override { return true; }
};

TEST(ViewShadow, FallsBelowTheViewAndNowhereElse) {
  const gfx::Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
  for (bool flipped : {false, true}) {
    SCOPED_TRACE(flipped ? "flipped" : "unflipped");
    auto canvas = flipped ? std::make_shared<Flipped>(gfx::Rect{0, 0, 40, 40}) : std::make_shared<NSView>(gfx::Rect{0, 0, 40, 40});
    // A 20 × 20 card in the middle (its frame the same in both).
    auto card = std::make_shared<NSView>(gfx::Rect{10, 10, 20, 20});
    card->setWantsLayer(true);
    card->layer()->backgroundColor = white;
    card->layer()->shadowColor = black;
    card->layer()->shadowOffset = {0, -4};
    canvas->addSubview(card);
    gfx::Bitmap pixels = canvas->renderToBitmap();
    // Pixels from the top left: the card covers 10...29 in both directions.
    EXPECT_TRUE(gfx::testing::near(pixels.pixel(20, 20), white));
    EXPECT_TRUE(gfx::testing::near(pixels.pixel(20, 32), black)) << "below the card";
    EXPECT_TRUE(gfx::testing::near(pixels.pixel(20, 8), gfx::testing::kClear)) << "nothing above it";

    card->layer()->shadowColor.reset();
    EXPECT_TRUE(gfx::testing::near(canvas->renderToBitmap().pixel(20, 32), gfx::testing::kClear));
  }
}

}  // namespace view_shadow_test
