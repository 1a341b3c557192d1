/*
 * Tests transition playback on a live tree driven by the main run loop's clock: the play factor,
 * zero delays, cancellation, several live trees of one model, transitions without timelines, total
 * duration, timing curves, the constraint-animation flag and calls from another thread. The
 * fixture turns playback on before building a 400×300 root holding a 50×50 card at x 10. Helpers
 * build keyframes and a transition whose single timeline targets the card. A transition without
 * keyframes gets no timeline at all. The run loop and animation context are reset after each test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/appkit/animation.h"
#include "platform/appkit/media_timing.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

namespace {
// `state` is the dictionary of model values the keyframe applies to its target, such as x or
// alpha.
std::shared_ptr<TDModelAnimation> keyframeAt(float delay, float duration, rt::Value state) {
  auto k = TDModel::create<TDModelAnimation>();
  k->delay = delay;
  k->duration = duration;
  k->state = std::move(state);
  return k;
}

// An empty keyframe list leaves `timelines` empty rather than holding one empty timeline.
TDModelActionScriptAnimationPtr transitionOf(std::vector<std::shared_ptr<TDModelAnimation>> keyframes,
                                             const std::string& target = "this;card") {
  auto t = TDModel::create<TDModelActionScriptAnimation>();
  t->originStateName = "a";
  if (!keyframes.empty()) {
    auto timeline = TDModel::create<TDModelAnimationTimeline>();
    timeline->setTarget(target);
    timeline->animations = std::move(keyframes);
    t->timelines = {timeline};
  }
  return t;
}
}  // namespace

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    context = TDWindowContext::make();
    context->setIsPlayingAnimation(true);
    canvas = std::make_shared<TPInteractionsCanvasController>(context);
    card = TDModel::create<TDModelView>();
    card->variableID = "card";
    card->x = 10;
    card->width = 50;
    card->height = 50;
    root = TDModel::create<TDModelView>();
    root->width = 400;
    root->height = 300;
    root->subviews = {card};
    player = TDUIBuilder::viewForModel(root, canvas);
    live = std::dynamic_pointer_cast<TDUIView>(player->subviews().at(0));
  }
  void TearDown() override {
    appkit::NSAnimationContext::reset();
    ns::RunLoop::main().reset();
  }
  // Moves the main run loop's clock forward, firing whatever falls due.
  void advance(double seconds) { ns::RunLoop::main().advance(seconds); }

  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPInteractionsCanvasController> canvas;
  TDModelViewPtr card, root;
  TDUIViewPtr player, live;
};

TEST_F(PlaybackTest, ThePlayFactorStretchesTheDelayAndTheDuration) {
  auto transition = transitionOf({keyframeAt(0.2f, 0.5f, rt::Value::Dictionary{{"x", 110}})});
  player->playFactor = 5;
  int done = 0;
  // The returned total is the unscaled delay plus duration, 0.2 + 0.5 = 0.7. With factor 5,
  // playback waits 1.0 s and then runs for 2.5 s.
  EXPECT_FLOAT_EQ(player->playAnimation(transition, [&] { ++done; }), 0.7f);
  advance(0.99);
  EXPECT_EQ(card->x, 10);
  // Now at 1.01 s, just past the stretched delay, the model holds the new x.
  advance(0.02);
  EXPECT_EQ(card->x, 110);  // the state applies at the start; the view follows over 2.5 s
  advance(1.25);
  // At 2.26 s, about half of the 2.5 s run has passed, so x is near 10 + (110 − 10) / 2 = 60. The
  // tolerance allows for the curve.
  EXPECT_NEAR(live->frame().x, 60, 3);
  // At 3.46 s the run, which ends at 3.5 s, is not over; at 3.56 s it is, and completion has fired
  // once.
  advance(1.2);
  EXPECT_EQ(done, 0);
  advance(0.1);
  EXPECT_EQ(live->frame().x, 110);
  EXPECT_EQ(done, 1);
}

TEST_F(PlaybackTest, ADelayOfZeroWaitsForALaterTurn) {
  // Even a delay of 0 is not applied during the call.
  player->playAnimation(transitionOf({keyframeAt(0, 0.1f, rt::Value::Dictionary{{"alpha", 0.5}})}), {});
  EXPECT_EQ(card->alpha, 1);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(card->alpha, 0.5);
}

TEST_F(PlaybackTest, AClearedTokenDropsThePendingKeyframes) {
  int done = 0;
  player->playAnimation(transitionOf({keyframeAt(0.1f, 0.1f, rt::Value::Dictionary{{"x", 99}})}), [&] { ++done; });
  // Clearing the start token cancels playback: neither the model nor the frame moves, and
  // completion is never called.
  player->playStartTime = nullptr;
  advance(1);
  EXPECT_EQ(card->x, 10);
  EXPECT_EQ(live->frame().x, 10);
  EXPECT_EQ(done, 0);
}

TEST_F(PlaybackTest, EveryLiveViewOfTheTargetAnimatesAndTheTransitionCompletesOnce) {
  // A second live tree of the same root model; both trees' cards must follow the keyframes.
  auto second = TDUIBuilder::viewForModel(root, canvas);
  auto secondCard = std::dynamic_pointer_cast<TDUIView>(second->subviews().at(0));
  int done = 0;
  // Two chained keyframes cover 0–0.3 s and 0.3–0.6 s, so at 0.35 s the transition is still
  // running.
  player->playAnimation(transitionOf({keyframeAt(0, 0.3f, rt::Value::Dictionary{{"x", 40}}),
                                      keyframeAt(0.3f, 0.3f, rt::Value::Dictionary{{"x", 70}})}),
                        [&] { ++done; });
  advance(0.35);
  EXPECT_EQ(done, 0);
  advance(0.4);
  EXPECT_EQ(live->frame().x, 70);
  EXPECT_EQ(secondCard->frame().x, 70);
  EXPECT_EQ(done, 1);
}

TEST_F(PlaybackTest, TransitionsWithoutTimelines) {
  int done = 0;
  // A transition with no timeline completes synchronously.
  player->playAnimation(transitionOf({}), [&] { ++done; });
  EXPECT_EQ(done, 1);  // before the call returned

  root->actions = {transitionOf({})};
  player->currentTime = 3;
  // A lone empty transition in `playAllAnimations` is expected to leave the player playing with
  // time reset to 0, and the completion unreached.
  player->playAllAnimations([&] { ++done; });
  advance(5);
  EXPECT_EQ(done, 1);  // never completes
  EXPECT_EQ(player->currentTime, 0);
  EXPECT_TRUE(player->isPlaying);

  // The empty first transition finishes at once, so `b` runs. Its 0.2 s ends within the 0.5 s
  // advanced, taking `done` from 1 to 2.
  auto b = transitionOf({keyframeAt(0, 0.2f, rt::Value::Dictionary{{"x", 30}})});
  root->actions = {transitionOf({}), b};
  player->playAllAnimations([&] { ++done; });
  EXPECT_EQ(player->runningAnimation, b);  // the first finished at once
  advance(0.5);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(live->frame().x, 30);
}

TEST_F(PlaybackTest, TotalDurationIgnoresThePlayFactor) {
  // (0.5 + 1) + (0 + 0.25) = 1.75 s, measured in model time before the play factor.
  root->actions = {transitionOf({keyframeAt(0.5f, 1, {})}), transitionOf({keyframeAt(0, 0.25f, {})})};
  EXPECT_DOUBLE_EQ(player->totalAnimationsDuration(), 1.75);
  player->playFactor = 5;
  EXPECT_DOUBLE_EQ(player->totalAnimationsDuration(), 1.75);
}

TEST_F(PlaybackTest, CurvesComeFromThePointsOrTheName) {
  using F = appkit::CAMediaTimingFunction;
  // Sets a curve name and a cubic-bezier string, and returns the control points of the chosen
  // timing function.
  auto points = [](const std::string& cubic, const std::string& curve) {
    auto k = TDModel::create<TDModelAnimation>();
    k->setCurve(curve);
    k->cubicBezier = cubic;
    return TDUIView::timingFunctionForAnimation(*k)->controlPoints();
  };
  auto easeInOut = F::functionWithName(appkit::kCAMediaTimingFunctionEaseInEaseOut)->controlPoints();
  EXPECT_EQ(points(".42;0;.58;1", "custom"), easeInOut);
  EXPECT_EQ(points("", "ease-in-out"), easeInOut);
  // An unknown name falls back to ease-in-out.
  EXPECT_EQ(points("", "bouncy"), easeInOut);
  EXPECT_EQ(points("", "linear"), F::functionWithName(appkit::kCAMediaTimingFunctionLinear)->controlPoints());
  // A part that does not parse reads as 0.
  EXPECT_EQ(points("0.1;x;0.3;1", "custom"), (std::array<double, 4>{0.1, 0, 0.3, 1}));
  // Too few parts: the named curve, never a read past the end.
  EXPECT_EQ(points("0.1;0.2", "ease-in"), F::functionWithName(appkit::kCAMediaTimingFunctionEaseIn)->controlPoints());
}

TEST_F(PlaybackTest, KeyframesSayWhetherTheyAnimateConstraints) {
  // A keyframe counts as animating constraints only when its state carries a constraint set that
  // differs from the card's own.
  card->constraints = TDModel::create<TDModelViewConstraints>();
  auto similar = TDModel::create<TDModelViewConstraints>();
  auto different = TDModel::create<TDModelViewConstraints>();
  different->left->enabled = true;
  struct Case {
    rt::Value state;
    bool animating;
  };
  for (const auto& c : std::vector<Case>{{rt::Value::Dictionary{{"constraints", different->toDictionary()}}, true},
                                         {rt::Value::Dictionary{{"constraints", similar->toDictionary()}}, false},
                                         {rt::Value::Dictionary{{"x", 12}}, false}}) {
    // Each case starts from a cleared card, and the 0.2 s advance lets the 0.1 s keyframe finish
    // before the next case.
    card->clearOverrides();
    card->constraints = TDModel::create<TDModelViewConstraints>();
    player->playAnimation(transitionOf({keyframeAt(0, 0.1f, c.state)}), {});
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(live->isAnimatingConstraints, c.animating);
    advance(0.2);
  }
}

TEST_F(PlaybackTest, ACallFromAnotherThreadPlaysOnTheMainQueue) {
  auto transition = transitionOf({keyframeAt(0, 0.1f, rt::Value::Dictionary{{"x", 77}})});
  double total = 0;
  // From another thread the call still returns the total at once, but playback is queued for the
  // main queue. Nothing plays until the run loop advances.
  std::thread([&] { total = player->playAnimation(transition, {}); }).join();
  EXPECT_FLOAT_EQ(total, 0.1f);
  EXPECT_FALSE(player->isPlaying);
  advance(0.5);
  EXPECT_EQ(live->frame().x, 77);
}

}  // namespace zelto
