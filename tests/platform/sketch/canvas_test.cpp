// The canvas as a person sees it: artboards with their titles above them.
#include <gtest/gtest.h>

#include "platform/appkit/window.h"
#include "platform/graphics/bitmap.h"
#include "platform/sketch/window_views.h"
#include "tests/platform/sketch/document_builder.h"

namespace {

using zelto::test::DocumentBuilder;
using zelto::test::HostTest;

class CanvasTest : public HostTest {};

// Narrow artboards side by side, as an overview of screen sizes lays them
// out: a long title stops at its own artboard's edge.
TEST_F(CanvasTest, ATitleNeverRunsIntoTheNextArtboard) {
  DocumentBuilder builder;
  builder.artboard("A very long artboard title", {0, 0, 60, 100});
  builder.artboard("Second", {80, 0, 60, 100});
  builder.finish();
  auto draw = sketch::documentWindowViews(*builder.doc()).contentDrawView;
  ASSERT_TRUE(draw);
  const gfx::Bitmap pixels = draw->renderToBitmap();
  const auto placement = draw->fittedPlacement();
  ASSERT_TRUE(placement);
  // The title row of the gap between the artboards shows the canvas alone.
  const double zoom = placement->zoom;
  const int gapLeft = int(std::ceil(placement->origin.x + 61 * zoom)), gapRight = int(placement->origin.x + 79 * zoom);
  const gfx::Color canvas = pixels.pixel(gapLeft, 1);
  int inked = 0;
  for (int x = gapLeft; x < gapRight; ++x)
    for (int y = 0; y < pixels.height(); ++y) inked += !(pixels.pixel(x, y) == canvas);
  EXPECT_EQ(inked, 0);
}

}  // namespace
