/*
 * Tests TDAnimator, a proxy wrapped around the standard NSAnimator of a layer-backed view. Each
 * test makes changes through the proxy inside a group set up by inGroup. It then advances the main
 * run loop's clock and checks the view's values part way and at the end, the animations stored on
 * the standard animator, and TDAnimator::lastAnimationTime. TearDown resets the animation context
 * and the run loop, so no group or timer carries over into the next test.
 */
#include "plugin/preview/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/appkit/animation.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/media_timing.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

using appkit::NSAnimationContext;

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 100, 100});
    // A layer is needed; the X-rotation test reads its transform through view->layer().
    view->setWantsLayer(true);
    standard = appkit::NSAnimator::animatorFor(view);
    proxy = TDAnimator::proxyForAnimator(standard);
  }
  void TearDown() override {
    NSAnimationContext::reset();
    ns::RunLoop::main().reset();
  }
  // The duration is set before changes runs, so every change made inside the group takes the given
  // seconds. done becomes the group's completion handler.
  void inGroup(double seconds, const std::function<void()>& changes, std::function<void()> done = {}) {
    NSAnimationContext::runAnimationGroup(
        [&](NSAnimationContext& context) {
          context.setDuration(seconds);
          changes();
        },
        std::move(done));
  }

  std::shared_ptr<appkit::NSView> view;
  std::shared_ptr<appkit::NSAnimator> standard;
  std::shared_ptr<TDAnimator> proxy;
};

TEST_F(AnimatorTest, LastAnimationTimeIsTheReferenceDateBeforeAnyStep) {
  // Before any animation step has run, the stamp holds this fixed starting value. The
  // forwarded-message test checks that the same value is left untouched.
  EXPECT_EQ(TDAnimator::lastAnimationTime(), 978307200.0);
}

TEST_F(AnimatorTest, AlphaPassesThroughEveryStepAndStampsTheTime) {
  double start = ns::Clock::now();
  int done = 0;
  inGroup(2, [&] { proxy->setAlphaValue(0.5); }, [&] { ++done; });
  EXPECT_EQ(view->alphaValue(), 1);  // nothing before the first step
  ns::RunLoop::main().advance(1);
  // One second into a 2 s change from 1 to 0.5, alpha sits near 0.75, within 0.02.
  EXPECT_NEAR(view->alphaValue(), 0.75, 0.02);
  ns::RunLoop::main().advance(1.1);
  EXPECT_EQ(view->alphaValue(), 0.5);
  EXPECT_EQ(done, 1);
  // The stamp is taken at the final step, which falls between 1.9 and 2.1 s after start.
  EXPECT_GE(TDAnimator::lastAnimationTime(), start + 1.9);
  EXPECT_LE(TDAnimator::lastAnimationTime(), start + 2.1);
  // The alpha change is stored under its own key and keeps the group's 2 s duration.
  ASSERT_TRUE(standard->animations().contains("recordableAnimatedAlpha"));
  EXPECT_EQ(standard->animations().at("recordableAnimatedAlpha")->duration, 2);
}

TEST_F(AnimatorTest, RotationAboutXEndsOnTheLayerTransform) {
  inGroup(0.5, [&] { proxy->setRecordableAnimatedRotationX(180); });
  ns::RunLoop::main().advance(0.6);
  // 180 degrees ends as pi radians on the layer's rotation.x, and reads back as 180 through the
  // helper.
  EXPECT_NEAR(view->layer()->valueForKeyPath("transform.rotation.x").doubleValue(), std::numbers::pi, 1e-9);
  EXPECT_NEAR(recordableAnimatedRotationX(*view), 180, 1e-4);
}

TEST_F(AnimatorTest, AFrameThroughTheProxyKeepsTheRotation) {
  view->setFrameCenterRotation(30);
  inGroup(0.5, [&] { proxy->setFrame({10, 20, 60, 40}); });
  ns::RunLoop::main().advance(0.6);
  // The frame lands as the unrotated frame, while the 30 degree centre rotation stays in place.
  EXPECT_EQ(frameIgnoringRotation(*view), (gfx::Rect{10, 20, 60, 40}));
  EXPECT_EQ(view->frameCenterRotation(), 30);
}

TEST_F(AnimatorTest, OtherMessagesReachTheViewUnchanged) {
  // A forwarded call takes effect at once, stores no animation and leaves the time stamp
  // untouched.
  inGroup(0.5, [&] { proxy->forward([](appkit::NSView& v) { v.setTag(7); }); });
  EXPECT_EQ(view->tag(), 7);
  EXPECT_TRUE(standard->animations().empty());
  EXPECT_EQ(TDAnimator::lastAnimationTime(), 978307200.0);
}

TEST_F(AnimatorTest, EachChangeAnimatesWithItsOwnGroupsDurationAndCurve) {
  inGroup(1, [&] { proxy->setFrameCenterRotation(90); });
  ns::RunLoop::main().advance(1.1);
  EXPECT_EQ(view->frameCenterRotation(), 90);
  // The second group uses its own 4 s ease-in curve, not the 1 s of the first group.
  NSAnimationContext::runAnimationGroup([&](NSAnimationContext& context) {
    context.setDuration(4);
    context.setTimingFunction(appkit::CAMediaTimingFunction::functionWithName(appkit::kCAMediaTimingFunctionEaseIn));
    proxy->setFrameCenterRotation(0);
  });
  ns::RunLoop::main().advance(2);
  // Half the time along an ease-in curve covers less than half the turn.
  double ease = appkit::CAMediaTimingFunction::functionWithName(appkit::kCAMediaTimingFunctionEaseIn)->valueAt(0.5);
  EXPECT_NEAR(view->frameCenterRotation(), 90 * (1 - ease), 1.5);
  EXPECT_GT(view->frameCenterRotation(), 45);
  ns::RunLoop::main().advance(2.1);
  EXPECT_EQ(view->frameCenterRotation(), 0);
}

// The group itself lasts 0.5 s, but the stored frame animation lasts 2 s. Completion fires only
// once the longer one ends, so done is 0 at 1 s and 1 at 2.1 s.
TEST_F(AnimatorTest, AGroupCompletesAfterItsLongestAnimation) {
  int done = 0;
  inGroup(0.5, [&] {
    proxy->setAlphaValue(0);
    // A stored animation outlasts the group's own duration.
    auto longer = appkit::CABasicAnimation::animationWithKeyPath("frame");
    longer->duration = 2;
    standard->setAnimations({{"frame", longer}});
    standard->setFrame({0, 0, 50, 50});
  }, [&] { ++done; });
  ns::RunLoop::main().advance(1);
  EXPECT_EQ(done, 0);
  ns::RunLoop::main().advance(1.1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(view->frame(), (gfx::Rect{0, 0, 50, 50}));
}

TEST_F(AnimatorTest, TheProxyAnswersWhatTheStandardAnimatorAnswersAndItsOwnMessages) {
  // Asked as any object is, not through the proxy's own type.
  const rt::ObjectPtr asked = proxy;
  for (const char* selector : {"animations", "setAnimations:", "setFrame:", "setAlphaValue:", "description",
                               "setFrameIgnoringRotation:", "setFrameCenterRotation:",
                               "setRecordableAnimatedRotationX:", "setRecordableAnimatedRotationY:",
                               "addAnimationByContextParamsAndKey:"})
    EXPECT_TRUE(asked->respondsToSelector(selector)) << selector;
  EXPECT_FALSE(asked->respondsToSelector("noSuchMessage:"));
  // A message the standard animator stops answering is not answered for it.
  auto& animatorClass = const_cast<rt::Class&>(appkit::NSAnimator::staticClass());
  animatorClass.removeInstanceSelector("animations");
  EXPECT_FALSE(asked->respondsToSelector("animations"));
  // Restores the class-wide selector so that later tests see the standard class unchanged.
  animatorClass.addInstanceSelector("animations");
}

TEST_F(AnimatorTest, TheStandardAnimatorHoldsItsViewWeakly) {
  std::weak_ptr<appkit::NSView> weak = view;
  // The same view always gets the same animator back.
  EXPECT_EQ(appkit::NSAnimator::animatorFor(view), standard);
  // Dropping the only strong reference frees the view even though its animator lives on. The
  // proxy's wrapped animator then reports a null view.
  view.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(proxy->originalAnimator()->view(), nullptr);
}

}  // namespace zelto
