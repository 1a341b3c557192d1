/*
 * Tests the preview constraint solver, first on single sets against a table of parent sizes, start
 * frames and expected frames, then through live trees. Frames are bottom-up, so a top inset of 10
 * with a height of 50 in a 300-high parent gives y = 300 − 10 − 50 = 240. Further tests cover
 * capturing a missing aspect ratio from the start frame and rewriting a constraint to match a new
 * value. On live views the tests check depth-first solving, stopping at empty automatic sets,
 * skipping children whose constraints are being animated, rewriting on a move, leaving the root
 * alone, and skipping unchanged frames.
 */
#include "plugin/preview/preview_solver.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/ui_view.h"
#include "tests/plugin/preview/live_tree_fixture.h"

namespace zelto {

namespace {
using SolverSetup = std::function<void(TDModelViewConstraints&)>;

// A multiplier of 0 makes the constant a length in points. A nonzero multiplier is a fraction of
// the parent, so 0.5 of 400 gives 200.
void pin(std::shared_ptr<TDModelConstraint>& c, float multiplier, float constant) {
  c->enabled = true;
  c->multiplier = multiplier;
  c->constant = constant;
}

// Turning `automatic` off means a set with nothing enabled is still solved and keeps the start
// frame. An automatic empty set instead stops the solve for the view and its children.
std::shared_ptr<TDModelViewConstraints> solverSet(const SolverSetup& setup) {
  auto set = TDModel::create<TDModelViewConstraints>();
  set->automatic = false;
  if (setup) setup(*set);
  return set;
}
}  // namespace

TEST(PreviewSolverTest, SolvesTheCheckTable) {
  struct Case {
    const char* name;
    gfx::Size parent;
    gfx::Rect start;
    SolverSetup setup;
    gfx::Rect expected;
  };
  using C = TDModelViewConstraints;
  // Worked rows: left 20 and right 30 in 400 give width 400 − 50 = 350. Left 20 with centring
  // gives a symmetric 400 − 40 = 360. With max width 200, right places the view at 400 − 30 − 200
  // = 170. Centring vertically with 5 gives (300 − 50) / 2 − 5 = 120. x rounds half to even, and
  // widths below 1 become 1. A ratio of 200:100 on width 300 gives height 150, past the max height
  // of 100.
  const std::vector<Case> cases = {
      {"left and right", {400, 300}, {0, 0, 10, 10},
       [](C& c) { pin(c.left, 0, 20), pin(c.right, 0, 30); }, {20, 0, 350, 10}},
      {"left and centre", {400, 300}, {0, 0, 10, 10},
       [](C& c) { pin(c.left, 0, 20), pin(c.centerHorizontally, 0, 0); }, {20, 0, 360, 10}},
      {"right places a limited width", {400, 300}, {0, 0, 10, 10},
       [](C& c) { pin(c.left, 0, 20), pin(c.right, 0, 30), pin(c.maxWidth, 0, 200); }, {170, 0, 200, 10}},
      {"a fraction of the width keeps the start x", {400, 300}, {37, 0, 10, 10},
       [](C& c) { pin(c.width, 0.5f, 0); }, {37, 0, 200, 10}},
      {"the maximum wins over the minimum", {400, 300}, {0, 0, 10, 10},
       [](C& c) { pin(c.width, 0, 150), pin(c.maxWidth, 0, 100), pin(c.minWidth, 0, 120); }, {0, 0, 100, 10}},
      {"a minimum of 0 is none", {400, 300}, {0, 0, 10, 10},
       [](C& c) { pin(c.width, 0, 5), pin(c.minWidth, 0, 0); }, {0, 0, 5, 10}},
      {"top", {400, 300}, {0, 0, 10, 50}, [](C& c) { pin(c.top, 0, 10); }, {0, 240, 10, 50}},
      {"bottom", {400, 300}, {0, 0, 10, 50}, [](C& c) { pin(c.bottom, 0, 10); }, {0, 10, 10, 50}},
      {"centre vertically", {400, 300}, {0, 0, 10, 50}, [](C& c) { pin(c.centerVertically, 0, 5); },
       {0, 120, 10, 50}},
      {"x 10.5 to even", {400, 300}, {0, 0, 10, 10}, [](C& c) { pin(c.left, 0, 10.5f); }, {10, 0, 10, 10}},
      {"x 11.5 to even", {400, 300}, {0, 0, 10, 10}, [](C& c) { pin(c.left, 0, 11.5f); }, {12, 0, 10, 10}},
      {"a width of 0.3 is 1", {400, 300}, {0, 0, 10, 10}, [](C& c) { pin(c.width, 0, 0.3f); }, {0, 0, 1, 10}},
      {"a negative width is 1", {400, 300}, {0, 0, 10, 10}, [](C& c) { pin(c.width, 0, -5); }, {0, 0, 1, 10}},
      {"the ratio goes past the maximum", {400, 300}, {0, 0, 10, 10},
       [](C& c) { pin(c.aspectRatio, 200, 100), pin(c.width, 0, 300), pin(c.maxHeight, 0, 100); },
       {0, 0, 300, 150}},
      {"nothing enabled keeps the start", {400, 300}, {3, 4, 5, 6}, {}, {3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = solverSet(c.setup);
    // Only the frame is compared here; no row has a ratio to capture.
    EXPECT_EQ(solvePreviewFrame(set.get(), c.parent, c.start).frame, c.expected);
  }
}

TEST(PreviewSolverTest, AMissingRatioIsCapturedFromTheStartFrame) {
  // A ratio of 0 and 0 means none is stored yet, so the solve captures one from the start frame,
  // 120 by 60.
  auto set = solverSet([](TDModelViewConstraints& c) { pin(c.aspectRatio, 0, 0), pin(c.width, 0, 200); });
  auto first = solvePreviewFrame(set.get(), {400, 300}, {0, 0, 120, 60});
  ASSERT_TRUE(first.capturedRatio);
  EXPECT_EQ(first.capturedRatio->multiplier, 120);
  EXPECT_EQ(first.capturedRatio->constant, 60);
  EXPECT_EQ(first.frame.height, 60);  // this solve leaves the height alone
  // Once the captured ratio is stored, the 200 width gives a height of 200 × 60 / 120 = 100.
  set->aspectRatio->multiplier = 120;
  set->aspectRatio->constant = 60;
  auto second = solvePreviewFrame(set.get(), {400, 300}, {0, 0, 120, 60});
  EXPECT_FALSE(second.capturedRatio);
  EXPECT_EQ(second.frame.height, 100);
}

TEST(PreviewSolverTest, RewritingKeepsEachConstraintsUnit) {
  struct Case {
    float multiplier, constant;
    double value, parent;
    float wantMultiplier, wantConstant;
  };
  // A point constant of 20 becomes 50. A fraction of 0.1 becomes 50 / 400 = 0.125. With no parent,
  // a fraction becomes 0. A multiplier too small to tell stays as it is. 10.5 points round to 10.
  for (auto c : std::vector<Case>{{0, 20, 50, 400, 0, 50},
                                  {0.1f, 0, 50, 400, 0.125f, 0},
                                  {0, 30, 250, 400, 0, 250},
                                  {0.5f, 0, 50, 0, 0, 0},           // no parent: fractions become 0
                                  {1e-8f, 0, 50, 400, 1e-8f, 0},    // too small to tell: unchanged
                                  {0, 0, 10.5, 400, 0, 10}}) {      // points round half to even
    auto k = TDModel::create<TDModelConstraint>();
    k->multiplier = c.multiplier;
    k->constant = c.constant;
    rewriteConstraintForValue(*k, c.value, c.parent);
    EXPECT_FLOAT_EQ(k->multiplier, c.wantMultiplier);
    EXPECT_FLOAT_EQ(k->constant, c.wantConstant);
  }
}

class SolverTreeTest : public PreviewContextTest {
 protected:
  // The card carries an empty set that is not automatic. The inner view is inset 5 on both sides
  // inside the card.
  void SetUp() override {
    PreviewContextTest::SetUp();
    root = TDModel::create<TDModelView>();
    root->width = 400;
    root->height = 300;
    card = TDModel::create<TDModelView>();
    card->width = 100;
    card->height = 40;
    card->constraints = solverSet({});
    inner = TDModel::create<TDModelView>();
    inner->constraints = solverSet([](TDModelViewConstraints& c) { pin(c.left, 0, 5), pin(c.right, 0, 5); });
    card->subviews = {inner};
    root->subviews = {card};
  }
  TDUIViewPtr liveChild(const TDUIViewPtr& v) { return std::dynamic_pointer_cast<TDUIView>(v->subviews().at(0)); }

  TDModelViewPtr root, card, inner;
};

TEST_F(SolverTreeTest, ATreeSolvesDepthFirstAndStopsAtEmptySets) {
  pin(card->constraints->left, 0, 20);
  pin(card->constraints->right, 0, 30);
  auto view = TDUIBuilder::viewForModel(root, canvas);
  auto live = liveChild(view);
  // The card spans 20 to 370, so it is 350 wide, and y = 300 − 0 − 40 = 260. The inner view is 350
  // − 10 = 340 wide.
  EXPECT_EQ(live->frame(), (gfx::Rect{20, 260, 350, 40}));
  EXPECT_EQ(liveChild(live)->frame().width, 340);

  // An automatic set with nothing enabled: neither it nor its children move.
  card->constraints = TDModel::create<TDModelViewConstraints>();
  inner->constraints->left->constant = 50;
  // The automatic empty set stops here: the card keeps 350 and the inner view ignores its new left
  // of 50.
  live->applyModelConstraints();
  EXPECT_EQ(live->frame().width, 350);
  EXPECT_EQ(liveChild(live)->frame().width, 340);

  // A child whose constraints a keyframe animates is left alone.
  liveChild(live)->isAnimatingConstraints = true;
  live->applyModelConstraintsForSubviews();
  EXPECT_EQ(liveChild(live)->frame().width, 340);
  liveChild(live)->isAnimatingConstraints = false;
  // Once the flag is cleared, the inner view solves to 350 − 50 − 5 = 295.
  live->applyModelConstraintsForSubviews();
  EXPECT_EQ(liveChild(live)->frame().width, 295);
}

TEST_F(SolverTreeTest, AMoveRewritesTheConstraintsAndTheRootIsLeftAlone) {
  pin(card->constraints->left, 0, 20);
  pin(card->constraints->right, 0, 30);
  card->constraints->left->enabled = false;  // rewritten all the same
  auto view = TDUIBuilder::viewForModel(root, canvas);
  auto live = liveChild(view);
  live->setFrame({50, 260, 100, 40});
  // The move to x 50 in a width of 100 rewrites left to 50, right to 400 − 50 − 100 = 250, width
  // to 100 and the ratio to 100:40. Model y is top-down: 300 − 260 − 40 = 0.
  live->updateModelFrameAndPostNotification(false);
  EXPECT_EQ(card->constraints->left->constant, 50);
  EXPECT_EQ(card->constraints->right->constant, 250);
  EXPECT_EQ(card->constraints->width->constant, 100);
  EXPECT_EQ(card->constraints->aspectRatio->multiplier, 100);
  EXPECT_EQ(card->constraints->aspectRatio->constant, 40);
  EXPECT_EQ(card->x, 50);
  EXPECT_EQ(card->y, 0);

  root->constraints = solverSet([](TDModelViewConstraints& c) { pin(c.left, 0, 7); });
  // The root's constraints are neither rewritten from its frame nor applied to it, so left stays 7
  // and the origin stays at 90, 90.
  view->setFrameOrigin({90, 90});
  view->updateConstraintsFromFrame();
  view->applyModelConstraints();
  EXPECT_EQ(root->constraints->left->constant, 7);
  EXPECT_EQ(view->frame().origin(), (gfx::Point{90, 90}));
}

TEST_F(SolverTreeTest, AnUnchangedSolutionDoesNotSetTheFrame) {
  pin(card->constraints->left, 0, 20);
  auto view = TDUIBuilder::viewForModel(root, canvas);
  auto live = liveChild(view);
  context->setIsPlayingAnimation(true);  // a set frame would animate
  // The card already sits at its solution, so applying again sets no frame and starts no
  // animation, even with playback on.
  live->applyModelConstraints();
  EXPECT_EQ(appkit::NSAnimationContext::runningAnimations(), 0u);
  ns::RunLoop::main().reset();
}

}  // namespace zelto
