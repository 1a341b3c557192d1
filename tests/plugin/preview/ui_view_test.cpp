/*
 * Tests the live view tree built from models: the builder, y flipping between the model's top-down
 * origin and the view's bottom-up frame, rotation, alpha, corner masks and data, rebinding,
 * selection marking, arrow-key updates, z order, state-view paths, animated updates while playing,
 * release of the tree and a throwing delegate. The fixture gives a root of 300 × 200 with a child
 * at (10, 20, 50, 30), so the child's frame y is 200 − 20 − 30 = 150.
 */
#include "plugin/preview/ui_view.h"

#include <gtest/gtest.h>

#include "platform/appkit/animation.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/shape_layer.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/decoder.h"
#include "plugin/model/label.h"
#include "plugin/model/stack.h"
#include "plugin/model/table.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/preview/live_tree_fixture.h"

namespace zelto {

class UIViewTest : public PreviewContextTest {
 protected:
  void SetUp() override {
    PreviewContextTest::SetUp();
    child = modelAt("card", {10, 20, 50, 30});
    root = modelAt("root", {0, 0, 300, 200}, {child});
  }
  void TearDown() override {
    appkit::NSAnimationContext::reset();
    ns::RunLoop::main().reset();
  }
  TDUIViewPtr build() { return TDUIBuilder::viewForModel(root, canvas); }
  TDUIViewPtr childOf(const TDUIViewPtr& view, std::size_t i = 0) {
    return std::dynamic_pointer_cast<TDUIView>(view->subviews().at(i));
  }

  TDModelViewPtr child, root;
};

TEST_F(UIViewTest, TheBuilderMakesOneLiveViewPerModelInModelOrder) {
  auto label = TDModel::create<TDModelLabel>();
  auto stack = TDModel::create<TDModelStackView>();
  stack->subviews = {modelAt("a", {}), modelAt("b", {})};
  auto table = TDModel::create<TDModelTableView>();
  table->subviews = {modelAt("c", {})};
  // The four models become four live subviews in model order; the stack builds its two children
  // while the table builds none.
  root->subviews = {child, label, stack, table};
  auto view = build();
  ASSERT_EQ(view->subviews().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    auto live = childOf(view, i);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->representedModel(), root->subviews[i]);  // the first model at the back
    EXPECT_EQ(live->delegate(), canvas);
  }
  EXPECT_EQ(childOf(view, 2)->subviews().size(), 2u);
  EXPECT_TRUE(childOf(view, 3)->subviews().empty());
  EXPECT_EQ(view->superview(), nullptr);
  // The root model's related-element link points back at the built root view.
  EXPECT_EQ(root->relatedUIElement.lock().get(), static_cast<TDModelViewRelatedUIElement*>(view.get()));
}

TEST_F(UIViewTest, YIsMeasuredBothWaysAndAChildUpdatesAgainOnJoining) {
  auto detached = TDUIView::make(child);
  // A detached view keeps origin (0, 0) and waits to measure y. Joining a 200-high parent sets y
  // to 200 − 20 − 30 = 150, and writing back restores model y 20.
  EXPECT_TRUE(detached->constraintsAndYNeedsUpdate());
  EXPECT_EQ(detached->frame(), (gfx::Rect{0, 0, 50, 30}));  // a root keeps its origin
  auto parent = TDUIView::make(modelAt("p", {0, 0, 300, 200}));
  parent->addSubview(detached);
  EXPECT_FALSE(detached->constraintsAndYNeedsUpdate());
  EXPECT_EQ(detached->frame(), (gfx::Rect{10, 150, 50, 30}));
  child->y = 0;
  detached->updateModelFrameAndPostNotification(false);
  EXPECT_EQ(child->y, 20);
  // The parent has no superview, so it reports no model; the child finds the parent's model both
  // as its superview and as its root.
  EXPECT_EQ(parent->modelViewOfSuperView(nullptr), nullptr);
  EXPECT_EQ(detached->modelViewOfSuperView(nullptr), parent->representedModel());
  EXPECT_EQ(detached->modelViewOfRootView(nullptr), parent->representedModel());
}

TEST_F(UIViewTest, RotationsAreShownUnrotatedFirstThenTurned) {
  child->rotation = 30;
  child->rotationX = 30;
  auto view = build();
  auto live = childOf(view);
  // Model rotation 30 is shown as frame centre rotation −30, while the unrotated frame stays at
  // the model's place.
  EXPECT_EQ(live->frameCenterRotation(), -30);
  EXPECT_NEAR(recordableAnimatedRotationX(*live), 30, 1e-4);
  EXPECT_EQ(frameIgnoringRotation(*live), (gfx::Rect{10, 150, 50, 30}));
  child->rotation = 0;
  live->updateFromModel();
  EXPECT_EQ(live->frameCenterRotation(), 0);
}

TEST_F(UIViewTest, AHostedRootShowsFullyAndKeepsItsModelsAlpha) {
  root->alpha = 0.5;
  child->alpha = 0.4f;
  auto host = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 500, 500});
  auto view = build();
  view->setFrameOrigin({7, 9});
  host->addSubview(view);
  view->updateFromModelRecursive();
  // Placed in a host, the root shows at alpha 1 and keeps its own origin, the child shows its
  // model alpha, and writing back leaves the root's 0.5.
  EXPECT_EQ(view->alphaValue(), 1);
  EXPECT_EQ(view->frame().origin(), (gfx::Point{7, 9}));
  EXPECT_FLOAT_EQ(childOf(view)->alphaValue(), 0.4f);
  view->updateModelAndPostNotification();
  EXPECT_EQ(root->alpha, 0.5);
}

TEST_F(UIViewTest, LooksFollowTheModel) {
  child->cornersRadius = 8;
  child->width = 100;
  child->height = 40;
  child->defaultData = rt::Value::Dictionary{{"k", 1}};
  root->isGroup = true;
  child->color = nullptr;
  auto view = build();
  auto live = childOf(view);
  view->updateFromModel();
  EXPECT_FALSE(view->layer()->masksToBounds);  // a group does not clip
  EXPECT_TRUE(live->layer()->masksToBounds);
  auto mask = std::dynamic_pointer_cast<appkit::CAShapeLayer>(live->layer()->mask);
  ASSERT_TRUE(mask);
  using K = gfx::PathElement::Kind;
  // The mask traces a rounded 100 × 40 rectangle starting from (8, 0), with four arcs of radius 8,
  // one turning at each corner.
  EXPECT_EQ(mask->path.elements(),
            (std::vector<gfx::PathElement>{{K::Move, {8, 0}},
                                           {K::ArcTo, {100, 0}, {100, 8}, 8},
                                           {K::ArcTo, {100, 40}, {92, 40}, 8},
                                           {K::ArcTo, {0, 40}, {0, 32}, 8},
                                           {K::ArcTo, {0, 0}, {8, 0}, 8},
                                           {K::Close, {}}}));
  EXPECT_EQ(live->viewData, child->defaultData);
  // viewData is reset from the model on each update, overwriting this local change.
  live->viewData = rt::Value::Dictionary{{"other", 2}};
  child->cornersRadius = 0;
  live->updateFromModel();
  // A zero radius removes the mask.
  EXPECT_EQ(live->layer()->mask, nullptr);
  EXPECT_EQ(live->viewData, child->defaultData);
  // A missing colour shows nothing.
  EXPECT_EQ(live->layer()->backgroundColor, (gfx::Color{0, 0, 0, 0}));
}

TEST_F(UIViewTest, BindingTheSameModelAgainChangesNothing) {
  auto view = build();
  auto live = childOf(view);
  child->x = 99;
  live->setRepresentedModel(child);
  // Rebinding the same model skips the update, so x stays 10 though the model says 99. A new model
  // unlinks the old one and takes its frame, with y = 200 − 2 − 4 = 194.
  EXPECT_EQ(live->frame().x, 10);
  auto other = modelAt("other", {1, 2, 3, 4});
  live->setRepresentedModel(other);
  EXPECT_EQ(child->relatedUIElement.lock(), nullptr);
  EXPECT_TRUE(child->allRelatedUIElements().allValidObjects().empty());
  EXPECT_EQ(live->frame(), (gfx::Rect{1, 194, 3, 4}));
}

TEST_F(UIViewTest, SelectionMarksEveryLiveAncestor) {
  auto inner = modelAt("inner", {0, 0, 10, 10});
  child->subviews = {inner};
  auto view = build();
  auto middle = childOf(view);
  auto leaf = childOf(middle);
  // Selecting the leaf makes it resizable and sets nestedViewSelected on every live ancestor up to
  // the root; deselecting clears them again.
  leaf->setSelected(true);
  EXPECT_TRUE(leaf->resizable);
  EXPECT_TRUE(middle->nestedViewSelected);
  EXPECT_TRUE(view->nestedViewSelected);
  leaf->setSelected(false);
  EXPECT_FALSE(middle->nestedViewSelected);
  EXPECT_FALSE(view->nestedViewSelected);
}

TEST_F(UIViewTest, AnArrowKeyStepPostsExactlyOneUpdate) {
  auto view = build();
  auto live = childOf(view);
  int updates = 0;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kModelUpdatedNotification, nullptr, [&](const ns::Notification& n) {
        // Counts only the notifications for the child that carry userInfo type 5.
        if (n.object == child && n.userInfo["type"] == rt::Value(5)) ++updates;
      });
  // One step moves both the view and the model to x 11 and posts once.
  live->changeOriginWithOffset({1, 0});
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(live->frame().x, 11);
  EXPECT_EQ(child->x, 11);
  EXPECT_EQ(updates, 1);
}

TEST_F(UIViewTest, LiveSubviewsFollowTheModelOrder) {
  auto second = modelAt("second", {0, 0, 5, 5});
  root->subviews = {child, second};
  auto view = build();
  // Moving second back by one puts its live view first, behind child.
  second->changeZPositionBy(-1, root);
  EXPECT_EQ(childOf(view, 0)->representedModel(), second);
  EXPECT_EQ(childOf(view, 1)->representedModel(), child);
}

TEST_F(UIViewTest, PathNamesTheStateAndTheView) {
  auto state = TDModel::create<TDModelViewState>();
  state->name = "Open";
  auto host = TPStateView::stateViewForModel(root, state, canvas);
  auto live = childOf(host->rootView());
  // The path joins the state name and the view name with ->.
  EXPECT_EQ(live->path(), "Open->card");
  EXPECT_NE(live->description().find("> View"), std::string::npos);
  EXPECT_EQ(live->description().front(), '[');
  EXPECT_EQ(host->frame().size(), (gfx::Size{300, 200}));
  EXPECT_EQ(host->rootView()->frame().origin(), (gfx::Point{0, 0}));
  // The host state view matches the root's size and holds the root view at its origin, not
  // draggable. With a null state, the model copy is selectable but not editable.
  EXPECT_FALSE(host->rootView()->draggable());
  EXPECT_FALSE(host->modelWithState()->selectableNotEditable);
  EXPECT_TRUE(TPStateView::stateViewForModel(root, nullptr, canvas)->modelWithState()->selectableNotEditable);
}

TEST_F(UIViewTest, WhilePlayingTheUpdateAnimatesThroughTheAnimator) {
  child->constraints = TDModel::create<TDModelViewConstraints>();
  auto grandchild = modelAt("g", {0, 0, 10, 10});
  grandchild->constraints = TDModel::create<TDModelViewConstraints>();
  grandchild->constraints->right->enabled = true;
  grandchild->constraints->automatic = false;
  child->subviews = {grandchild};
  auto view = build();
  auto live = childOf(view);
  auto inner = childOf(live);
  // The grandchild is pinned to the right: x = 50 − 10 = 40.
  EXPECT_EQ(inner->frame().x, 40);
  context->setIsPlayingAnimation(true);
  child->width = 150;
  // With playing on, the update inside a one-second group animates the width from 50 to 150, and
  // the frame still shows 50 right after.
  appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& c) {
    c.setDuration(1);
    live->updateFromModel();
  });
  EXPECT_EQ(live->frame().width, 50);
  ns::RunLoop::main().advance(0.5);
  EXPECT_NEAR(live->frame().width, 100, 2);
  // The pinned child follows the resize at every step, a little behind.
  EXPECT_GT(inner->frame().x, 50);
  EXPECT_LT(inner->frame().x, live->frame().width - 10);
  // At the end the width is 150 and the pinned grandchild sits at 150 − 10 = 140.
  ns::RunLoop::main().advance(1);
  EXPECT_EQ(live->frame().width, 150);
  EXPECT_EQ(inner->frame().x, 140);
}

TEST_F(UIViewTest, AReleasedTreeIsFreed) {
  context->setIsPlayingAnimation(true);
  auto view = build();
  std::weak_ptr<TDUIView> weak = view;
  std::weak_ptr<TDUIView> weakChild = childOf(view);
  // An animator is present and is the same object on each call.
  EXPECT_TRUE(view->tdAnimator());
  EXPECT_EQ(view->tdAnimator(), view->tdAnimator());
  // Dropping the only outside reference frees both root and child, and the child model's list of
  // live elements is then empty.
  view.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(weakChild.expired());
  EXPECT_TRUE(child->allRelatedUIElements().allValidObjects().empty());
}

// Throws from the delegate: the update logs and returns.
class ThrowingCanvas : public TPInteractionsCanvasController {
 public:
  using TPInteractionsCanvasController::TPInteractionsCanvasController;
  bool shouldRespondToInteractions(TDUIView&) override { throw std::runtime_error("canvas gone"); }
};

TEST_F(UIViewTest, AFailingDelegateLeavesTheViewAsItWas) {
  auto throwing = std::make_shared<ThrowingCanvas>(context);
  auto view = TDUIBuilder::viewForModel(root, throwing);
  // The throw does not escape the update, and the view is left not interactive.
  EXPECT_NO_THROW(childOf(view)->updateFromModel());
  EXPECT_FALSE(childOf(view)->isInteractive());
}

}  // namespace zelto
