/*
 * Tests ShimmerView on a virtual-clock run loop. The content view is kept at the shimmer's bounds,
 * and a new content view replaces and detaches the old one. While shimmering, a highlight band
 * crosses the view at the set speed and then rests for the pause duration before the next pass.
 * Away from the band the content is drawn at the animation opacity, and at full opacity when not
 * shimmering. SetUp sets a speed of 100 points a second, a 1 s pause, a highlight length of 0.5
 * (50 points of the 100-wide view, as the -50 start shows) and an opacity of 0.3.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/layer.h"
#include "platform/appkit/shimmer_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap.h"

namespace {

using appkit::NSView;
using appkit::ShimmerView;

class ShimmerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::Clock::useVirtual(1000);
    ns::RunLoop::main().reset();
    shimmer = std::make_shared<ShimmerView>(gfx::Rect{0, 0, 100, 10});
    content = std::make_shared<NSView>();
    content->setWantsLayer(true);
    content->layer()->backgroundColor = gfx::Color::black();
    shimmer->setContentView(content);
    shimmer->setShimmeringSpeed(100);
    shimmer->setShimmeringPauseDuration(1);
    // 0.5 of the 100-point width makes a 50-point band, which is why a pass starts at -50.
    shimmer->setShimmeringHighlightLength(0.5);
    shimmer->setShimmeringAnimationOpacity(0.3);
  }
  void TearDown() override {
    ns::RunLoop::main().reset();
    ns::Clock::useReal();
  }
  // The content's opacity as drawn at x.
  double drawnAlphaAt(int x) const { return shimmer->renderToBitmap().pixel(x, 5).alpha; }

  std::shared_ptr<ShimmerView> shimmer;
  std::shared_ptr<NSView> content;
};

TEST_F(ShimmerViewTest, TheBandCrossesAtItsSpeedThenRestsBetweenPasses) {
  EXPECT_EQ(content->frame(), shimmer->bounds());
  EXPECT_FALSE(shimmer->bandOrigin());
  shimmer->setShimmering(true);
  // A pass: the band's left edge from -50 to 100 at 100 points a second,
  // 1.5 s; then 1 s of rest.
  struct Step {
    double at;
    std::optional<double> origin;
  };
  double now = 0;
  // The pass ends at 1.5 s and the rest at 2.5 s, so there is no band at 1.6 or 2.4; at 2.55 a new
  // pass is 0.05 s in, at -50 + 5 = -45.
  for (const Step& s : {Step{0, -50.0}, Step{0.5, 0.0}, Step{1.25, 75.0}, Step{1.6, std::nullopt},
                        Step{2.4, std::nullopt}, Step{2.55, -45.0}, Step{3.05, 5.0}}) {
    // The steps give absolute times, so the clock is advanced by the gap since the previous step.
    ns::RunLoop::main().advance(s.at - now);
    now = s.at;
    auto origin = shimmer->bandOrigin();
    ASSERT_EQ(origin.has_value(), s.origin.has_value()) << s.at;
    if (origin) EXPECT_NEAR(*origin, *s.origin, 1e-9) << s.at;
  }
  shimmer->setShimmering(false);
  EXPECT_FALSE(shimmer->bandOrigin());
}

TEST_F(ShimmerViewTest, TheContentIsFaintAwayFromTheBandAndPlainWhenNotShimmering) {
  // Before shimmering starts, the content is drawn at full opacity.
  EXPECT_NEAR(drawnAlphaAt(10), 1, 0.01);
  shimmer->setShimmering(true);
  ns::RunLoop::main().advance(0.5);  // the band covers 0 to 50, brightest at 25
  EXPECT_NEAR(drawnAlphaAt(25), 1, 0.1);
  EXPECT_NEAR(drawnAlphaAt(75), 0.3, 0.02);
  EXPECT_GT(drawnAlphaAt(25), drawnAlphaAt(5));
  ns::RunLoop::main().advance(1.5);  // resting
  // While resting, the whole content is drawn at the animation opacity.
  EXPECT_NEAR(drawnAlphaAt(25), 0.3, 0.02);
}

TEST_F(ShimmerViewTest, ANewContentReplacesTheOldOneAndFollowsTheSize) {
  auto next = std::make_shared<NSView>();
  shimmer->setContentView(next);
  // The old content is taken out of the shimmer view.
  EXPECT_FALSE(content->superview());
  EXPECT_EQ(shimmer->contentView(), next);
  shimmer->setFrame({0, 0, 40, 20});
  EXPECT_EQ(next->frame(), (gfx::Rect{0, 0, 40, 20}));
}

}  // namespace
