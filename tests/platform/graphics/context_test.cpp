/*
 * Tests Context drawing into a Bitmap: rounded shapes, clips with saved and restored state,
 * strokes, alpha, and the point-to-pixel scale. They also cover flipping between y-down and y-up,
 * gradients, compositing modes and images. Transparency layers are included too, along with bad or
 * empty input that must not stop later drawing. A new Context fills black and starts with y
 * running down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/graphics/context.h"
#include "pixels.h"

namespace gfx {
namespace {

using testing::kBlue;
using testing::kClear;
using testing::kGreen;
using testing::kRed;
using testing::near;

TEST(ContextTest, RoundedRectLeavesCornersEmpty) {
  Bitmap b(20, 20);
  Context c(b);
  c.setFillColor(kRed);
  c.fillRoundedRect({0, 0, 20, 20}, 8);
  // With radius 8 the corner pixels lie outside the shape, while the middles of the edges lie
  // inside.
  for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}}) EXPECT_TRUE(near(b.pixel(x, y), kClear)) << x;
  for (auto [x, y] : {std::pair{10, 10}, {0, 10}, {10, 0}, {19, 10}}) EXPECT_TRUE(near(b.pixel(x, y), kRed)) << x;

  // A radius beyond half the side makes a pill; an empty rect draws nothing.
  Bitmap pill(20, 10);
  Context p(pill);
  // A radius of 100 is held to half the 10-point height, which makes a pill. The default fill is
  // black.
  p.fillRoundedRect({0, 0, 20, 10}, 100);
  EXPECT_TRUE(near(pill.pixel(0, 0), kClear));
  EXPECT_TRUE(near(pill.pixel(10, 0), Color::black()));
  // Zero and negative widths draw nothing.
  p.fillRect({0, 0, 0, 10});
  p.fillRect({0, 0, -5, 10});
  EXPECT_TRUE(near(pill.pixel(0, 0), kClear));
}

TEST(ContextTest, ClipsAndStatesNest) {
  Bitmap b(20, 20);
  Context c(b);
  {
    // State saves on construction and restores at the end of its scope, bringing back the fill
    // colour and the clip.
    Context::State state(c);
    c.clipToRect({5, 5, 10, 10});
    c.setFillColor(kRed);
    c.fillRect({0, 0, 20, 20});
    EXPECT_EQ(c.fillColor(), kRed);
  }
  EXPECT_EQ(c.fillColor(), Color::black());  // restored with the clip
  for (auto [x, y] : {std::pair{5, 5}, {14, 14}}) EXPECT_TRUE(near(b.pixel(x, y), kRed));
  for (auto [x, y] : {std::pair{4, 4}, {15, 15}, {4, 10}}) EXPECT_TRUE(near(b.pixel(x, y), kClear));

  c.restore();  // unmatched: ignored, drawing still works
  c.save();
  // A radius of 10 on a 20-point square clips to a circle, so the corner pixel stays clear.
  c.clipToRoundedRect({0, 0, 20, 20}, 10);
  c.setFillColor(kBlue);
  c.fillRect({0, 0, 20, 20});
  c.restore();
  EXPECT_TRUE(near(b.pixel(0, 0), kClear));
  EXPECT_TRUE(near(b.pixel(10, 10), kBlue));
}

TEST(ContextTest, StrokesAlphaScaleAndFlip) {
  Bitmap b(10, 10);
  Context c(b);
  // A line of width 1 centred on 0.5 covers pixel 0 exactly, so the edge pixels take the full
  // colour and the inside stays clear.
  c.strokeRect({0.5, 0.5, 9, 9}, 1, kGreen);
  EXPECT_TRUE(near(b.pixel(0, 0), kGreen));
  EXPECT_TRUE(near(b.pixel(9, 5), kGreen));
  EXPECT_TRUE(near(b.pixel(5, 5), kClear));

  Bitmap half(2, 2);
  Context h(half);
  // The context alpha multiplies into the fill, so red comes out at half alpha.
  h.setAlpha(0.5);
  h.setFillColor(kRed);
  h.fillRect({0, 0, 2, 2});
  EXPECT_TRUE(near(half.pixel(1, 1), kRed.withAlpha(0.5)));

  // Points × scale = pixels.
  Bitmap retina(20, 20, 2);
  Context r(retina);
  // 5 points at scale 2 are 10 pixels, so pixels 0–9 are filled and pixel 10 is not.
  r.fillRect({0, 0, 5, 5});
  EXPECT_TRUE(near(retina.pixel(9, 9), Color::black()));
  EXPECT_TRUE(near(retina.pixel(10, 10), kClear));

  // Once flipped, y runs up from the bottom.
  Bitmap up(10, 10);
  Context u(up);
  // isFlipped is true while y runs down. flip(10) makes y run up from a height of 10.
  EXPECT_TRUE(u.isFlipped());
  u.flip(10);
  EXPECT_FALSE(u.isFlipped());
  // Device y = 10 − 0 = 10.
  EXPECT_EQ(u.convertToDevice({2, 0}), (Point{2, 10}));
  // Rows 0–3 counted from the bottom are device rows 7–9 (y from 7 to 10), so row 9 is filled and
  // row 6 is not.
  u.fillRect({0, 0, 10, 3});
  EXPECT_TRUE(near(up.pixel(0, 9), Color::black()));
  EXPECT_TRUE(near(up.pixel(0, 6), kClear));
}

TEST(ContextTest, GradientEndsTakeTheEndColours) {
  struct Case {
    double angle;
    bool flipped;
    Color top, bottom;
  } cases[] = {
      {90, true, kRed, kBlue},    // y down: 90° runs downwards
      {90, false, kBlue, kRed},   // y up: 90° runs upwards
      {270, true, kBlue, kRed},
  };
  for (const Case& k : cases) {
    Bitmap b(4, 100);
    Context c(b);
    if (!k.flipped) c.flip(100);
    // The angle is in degrees in user space, so 90 runs along +y and the flip decides whether that
    // is down or up. The midpoint is half red, half blue within 0.03.
    c.drawLinearGradient({0, 0, 4, 100}, {kRed, kBlue}, {0, 1}, k.angle);
    EXPECT_TRUE(near(b.pixel(1, 0), k.top)) << k.angle;
    EXPECT_TRUE(near(b.pixel(1, 99), k.bottom)) << k.angle;
    EXPECT_TRUE(near(b.pixel(1, 50), {0.5, 0, 0.5, 1}, 0.03)) << k.angle;
  }
  // Across at 0°, with three colours spread evenly (no locations given).
  Bitmap b(101, 2);
  Context c(b);
  // With no locations the three colours sit at 0, 0.5 and 1. The centre of pixel 50 is 50.5/101 =
  // 0.5 of the way, so it is pure green.
  c.drawLinearGradient({0, 0, 101, 2}, {kRed, kGreen, kBlue}, {}, 0);
  EXPECT_TRUE(near(b.pixel(0, 0), kRed));
  EXPECT_TRUE(near(b.pixel(50, 0), kGreen));
  EXPECT_TRUE(near(b.pixel(100, 0), kBlue));
}

TEST(ContextTest, CompositingModes) {
  // Destination: red in column 0, empty in column 1. Source: blue in row 0,
  // empty in row 1. So the four pixels are: (red, blue) (empty, blue)
  // (red, empty) (empty, empty).
  Bitmap source(2, 2);
  source.setPixel(0, 0, kBlue);
  source.setPixel(1, 0, kBlue);
  const Color magenta{1, 0, 1, 1};
  struct Case {
    CompositeOp op;
    const char* name;
    Color expected[4];
  } cases[] = {
      {CompositeOp::SourceOver, "source-over", {kBlue, kBlue, kRed, kClear}},
      {CompositeOp::SourceIn, "source-in", {kBlue, kClear, kClear, kClear}},
      {CompositeOp::SourceOut, "source-out", {kClear, kBlue, kClear, kClear}},
      {CompositeOp::SourceAtop, "source-atop", {kBlue, kClear, kRed, kClear}},
      {CompositeOp::DestinationOver, "destination-over", {kRed, kBlue, kRed, kClear}},
      {CompositeOp::DestinationIn, "destination-in", {kRed, kClear, kClear, kClear}},
      {CompositeOp::DestinationOut, "destination-out", {kClear, kClear, kRed, kClear}},
      {CompositeOp::Copy, "copy", {kBlue, kBlue, kClear, kClear}},
      {CompositeOp::Xor, "xor", {kClear, kBlue, kRed, kClear}},
      {CompositeOp::Clear, "clear", {kClear, kClear, kClear, kClear}},
      {CompositeOp::Multiply, "multiply", {Color::black(), kBlue, kRed, kClear}},
      {CompositeOp::Screen, "screen", {magenta, kBlue, kRed, kClear}},
      {CompositeOp::PlusLighter, "plus-lighter", {magenta, kBlue, kRed, kClear}},
  };
  for (const Case& k : cases) {
    Bitmap b(2, 2);
    b.setPixel(0, 0, kRed);
    b.setPixel(0, 1, kRed);
    Context c(b);
    // Multiply: blue × red = black. Screen: 1 − (1 − blue)(1 − red) = magenta. Plus-lighter adds
    // red and blue to give magenta.
    c.drawImage(source, {0, 0, 2, 2}, k.op);
    EXPECT_TRUE(near(b.pixel(0, 0), k.expected[0])) << k.name << " over red";
    EXPECT_TRUE(near(b.pixel(1, 0), k.expected[1])) << k.name << " over empty";
    EXPECT_TRUE(near(b.pixel(0, 1), k.expected[2])) << k.name << " empty over red";
    EXPECT_TRUE(near(b.pixel(1, 1), k.expected[3])) << k.name << " empty over empty";
  }
}

TEST(ContextTest, ImagesScaleStayUprightAndAffectOnlyTheirRect) {
  Bitmap image(1, 2);  // red above blue
  image.setPixel(0, 0, kRed);
  image.setPixel(0, 1, kBlue);
  for (bool flipped : {true, false}) {
    Bitmap b(4, 8);
    b.fill(kGreen);
    Context c(b);
    if (!flipped) c.flip(8);
    // Copy replaces the destination only inside the target rect, at the call's alpha of 0.5. The
    // image stretches 1×2 to 2×4 and keeps red on top in both orientations.
    c.drawImage(image, {0, 0, 2, 4}, CompositeOp::Copy, 0.5);
    int top = flipped ? 0 : 4;  // the rectangle's visual top row
    EXPECT_TRUE(near(b.pixel(0, top), kRed.withAlpha(0.5))) << flipped;
    EXPECT_TRUE(near(b.pixel(1, top + 3), kBlue.withAlpha(0.5))) << flipped;
    EXPECT_TRUE(near(b.pixel(2, top), kGreen)) << flipped;  // copy stays in its rect
    EXPECT_TRUE(near(b.pixel(0, 4 - top), kGreen)) << flipped;
  }
  // A part of the image, in points of a 2× image.
  Bitmap retina(2, 4, 2);
  retina.setPixel(0, 0, kRed);
  retina.setPixel(1, 3, kBlue);
  Bitmap b(1, 1);
  Context c(b);
  // The source rect is in image points. At scale 2, (0.5, 1.5) with size 0.5 is pixel (1, 3), the
  // blue one.
  c.drawImage(retina, {0, 0, 1, 1}, {0.5, 1.5, 0.5, 0.5});
  EXPECT_TRUE(near(b.pixel(0, 0), kBlue));
}

TEST(ContextTest, NonFiniteValuesDoNotStopLaterDrawing) {
  const double nan = std::nan("");
  Bitmap b(4, 4);
  Context c(b);
  // The bad transform values did not take effect, since the red fill still covers rows 2–3. The
  // NaN fill colour draws nothing.
  c.translate(nan, 1);
  c.scale(0, 1);
  c.flip(std::numeric_limits<double>::infinity());
  c.rotate(nan);
  c.setLineDash({-1, 2});
  c.setFillColor({nan, 0, 0, nan});
  c.fillRect({0, 0, 4, 2});
  c.setFillColor(kRed);
  c.fillRect({0, 2, 4, 2});
  EXPECT_TRUE(near(b.pixel(0, 0), kClear));  // a NaN alpha draws nothing
  EXPECT_TRUE(near(b.pixel(3, 3), kRed));
}

TEST(ContextTest, EmptyBitmapTakesDrawingQuietly) {
  Bitmap b;
  Context c(b);
  c.fillRect({0, 0, 10, 10});
  // Drawing into an empty bitmap returns quietly and leaves it empty.
  c.drawText("text", {}, {0, 0, 50, 20});
  EXPECT_TRUE(b.isEmpty());
}

}  // namespace
}  // namespace gfx

namespace gfx {
namespace {

using testing::kBlue;
using testing::kClear;
using testing::kRed;
using testing::near;

TEST(ContextTest, TransparencyLayersCompositeAsOne) {
  auto draw = [](Context& c) {
    c.setFillColor(kRed);
    c.fillRect({0, 0, 2, 1});
    c.setFillColor(kBlue);
    c.fillRect({1, 0, 2, 1});
  };
  // Shape by shape at half alpha the red shows through the blue...
  Bitmap each(3, 1);
  {
    Context c(each);
    c.setAlpha(0.5);
    draw(c);
  }
  // Red at 0.5, then blue at 0.5 over it, gives alpha 0.5 + 0.5×0.5 = 0.75. Premultiplied red is
  // 0.25 and blue 0.5, so unpremultiplied they are 1/3 and 2/3.
  EXPECT_TRUE(near(each.pixel(1, 0), {1.0 / 3, 0, 2.0 / 3, 0.75}));
  // ... in a layer the blue covers it, and the layer as a whole is half there.
  Bitmap layered(3, 1);
  {
    Context c(layered);
    c.setAlpha(0.5);
    c.setCompositeOp(CompositeOp::SourceOver);
    // Inside the layer the alpha reads 1. Ending the layer composites it at 0.5 × the outer 0.5 =
    // 0.25, then restores alpha and fill colour.
    c.beginTransparencyLayer(0.5);
    EXPECT_EQ(c.alpha(), 1);
    draw(c);
    c.endTransparencyLayer();
    EXPECT_EQ(c.alpha(), 0.5);
    EXPECT_EQ(c.fillColor(), Color::black());
    c.endTransparencyLayer();  // unmatched: ignored
  }
  EXPECT_TRUE(near(layered.pixel(0, 0), kRed.withAlpha(0.25)));
  EXPECT_TRUE(near(layered.pixel(1, 0), kBlue.withAlpha(0.25)));
}

TEST(ContextTest, ClearAndRotate) {
  Bitmap b(4, 4);
  b.fill(kRed);
  Context c(b);
  c.setCompositeOp(CompositeOp::Multiply);  // clearing ignores the mode
  // clearRect makes the pixels transparent.
  c.clearRect({0, 0, 2, 4});
  EXPECT_TRUE(near(b.pixel(1, 1), kClear));
  EXPECT_TRUE(near(b.pixel(2, 1), kRed));

  Bitmap r(4, 4);
  Context rc(r);
  // After translate(4, 0) and a quarter turn, user (x, y) lands at device (4 − y, x). The rect x
  // 0–4, y 0–1 becomes device column 3, rows 0–3.
  rc.translate(4, 0);
  rc.rotate(std::numbers::pi / 2);  // +x now runs down the bitmap
  rc.setFillColor(kBlue);
  rc.fillRect({0, 0, 4, 1});  // the rightmost column
  EXPECT_TRUE(near(r.pixel(3, 0), kBlue));
  EXPECT_TRUE(near(r.pixel(3, 3), kBlue));
  EXPECT_TRUE(near(r.pixel(0, 0), kClear));
}

}  // namespace
}  // namespace gfx
