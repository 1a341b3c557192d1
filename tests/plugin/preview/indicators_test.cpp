/*
 * Tests the selection and hover indicators that sit in a scroll view's clip view over a live view
 * tree. The cases cover how their lengths scale with zoom, and how they follow rotated, moved and
 * removed views. They also cover how a box around several views moves and resizes them by their
 * fractions, how hit testing routes presses, when the add-action button shows, and how the
 * controller tracks the window context. SetUp places the tree at the document's origin with two 10
 * × 10 views a and b, then attaches the controller to the scroll view and context. Failing wraps
 * an indicator so its frame setter can throw, to check that the update flags are cleared after an
 * exception.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "live_tree_fixture.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/scroll_view.h"
#include "platform/runtime/exception.h"
#include "plugin/preview/indicator_controller.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

namespace {
class ClickRecorder : public rt::Object, public TDDraggableViewDelegate {
  RT_CLASS(ClickRecorder)
 public:
  // Every view that reported a click, in order.
  std::vector<TDDraggableView*> clicked;
  void uiViewDidClick(TDDraggableView& view) override { clicked.push_back(&view); }
};
// Registers ClickRecorder with the runtime under rt::Object along with the "uiViewDidClick:" name.
RT_DEFINE_CLASS(ClickRecorder, rt::Object, "uiViewDidClick:")

// Indicators whose frame setter can be made to raise, as a failing
// observer or drawing step would inside it.
template <class Base>
class Failing : public Base {
 public:
  using Base::Base;
  // When set, setFrame throws before the base class sees the new frame.
  bool raise = false;
  void setFrame(const gfx::Rect& frame) override {
    if (raise) throw rt::Exception("frame failed");
    Base::setFrame(frame);
  }
};

// Compares each rectangle field within 1e-6, since zoomed and rotated frames come from
// floating-point arithmetic.
void expectRect(const gfx::Rect& actual, const gfx::Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6);
  EXPECT_NEAR(actual.y, expected.y, 1e-6);
  EXPECT_NEAR(actual.width, expected.width, 1e-6);
  EXPECT_NEAR(actual.height, expected.height, 1e-6);
}
// The editor's hub as far as the indicator sees it.
class IndicatorsHub : public TDComponentActionCommands {
 public:
  // Answer to canAddComponentAction; adds counts calls to addComponentAction.
  bool can = true;
  int adds = 0;
  bool canAddComponentAction() override { return can; }
  void addComponentAction() override { ++adds; }
  void zoomFitToScreenOr1(bool) override {}
};
}  // namespace

// The canvas: a scroll view whose document holds the tree at its origin,
// with the indicators in the clip view above it.
class IndicatorsTest : public LiveTreeTest {
 protected:
  void SetUp() override {
    LiveTreeTest::SetUp();
    scroll = std::make_shared<appkit::NSScrollView>(gfx::Rect{0, 0, 1000, 1000});
    content->addSubview(scroll);
    document = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 1000, 1000});
    scroll->setDocumentView(document);
    a = modelAt("a", {0, 990, 10, 10});  // view frame (0, 0, 10, 10) in a 1000-high root
    b = modelAt("b", {20, 970, 10, 10});  // (20, 20, 10, 10)
    // The root fills the 1000-high document, so a model's y is flipped: 1000 − 990 − 10 gives a a
    // view y of 0, and 1000 − 970 − 10 gives b 20.
    r = modelAt("r", {0, 0, 1000, 1000}, {a, b});
    root = TDUIBuilder::viewForModel(r, canvas);
    document->addSubview(root);
    controller = std::make_shared<TDSelectionIndicatorController>();
    // The controller puts its indicators in this scroll view's clip view, as the hit-test case
    // later checks.
    controller->setContainerScrollView(scroll);
    controller->setContext(context);
  }
  void zoom(double m) {
    // Magnification is set before the context is told, so the indicators read the new zoom when
    // they update.
    scroll->setMagnification(m);
    context->notifyZoomUpdated();
  }
  std::shared_ptr<TDSelectionIndicator> selection() { return controller->selectionIndicator(); }
  std::shared_ptr<appkit::NSScrollView> scroll;
  std::shared_ptr<appkit::NSView> document;
  std::shared_ptr<TDSelectionIndicatorController> controller;
  TDModelViewPtr a, b, r;
};

TEST_F(IndicatorsTest, LengthsAreDividedByTheZoom) {
  controller->setHoverView(liveOf(b));
  context->setSelectedViews({liveOf(a)});
  struct Case {
    double zoom, border, square, margin, outline;
  } cases[] = {{2, 0.5, 3.5, 5, 1}, {1, 1, 7, 10, 2}, {0.5, 2, 14, 20, 4}};
  for (const auto& c : cases) {
    zoom(c.zoom);
    auto s = selection();
    EXPECT_EQ(s->borderView()->layer()->borderWidth, c.border) << c.zoom;
    EXPECT_EQ(s->resizingPins()[0]->frame().width, c.square) << c.zoom;
    // The indicator extends a margin past the 10 × 10 view on each side, so at zoom 2 it is (−5,
    // −5, 20, 20), with the border view inset by the margin.
    expectRect(s->frame(), {-c.margin, -c.margin, 10 + 2 * c.margin, 10 + 2 * c.margin});
    expectRect(s->borderView()->frame(), {c.margin, c.margin, 10, 10});
    EXPECT_EQ(controller->hoverIndicator()->layer()->borderWidth, c.outline) << c.zoom;
  }
}

TEST_F(IndicatorsTest, FollowsARotatedNestedViewAndHidesWhenItLeavesTheTree) {
  auto inner = modelAt("inner", {10, 30, 40, 20});
  auto group = modelAt("g", {100, 700, 200, 200}, {inner});
  group->rotation = -30;  // shown turned by +30
  inner->rotation = -15;
  // The tree is rebuilt and swapped in because the group was added to the model after the first
  // build.
  r->subviews.push_back(group);
  auto rebuilt = TDUIBuilder::viewForModel(r, canvas);
  root->removeFromSuperview();
  root = rebuilt;
  document->addSubview(root);
  auto view = liveOf(inner);
  context->setSelectedViews({view});
  auto s = selection();
  // The unrotated size is the view's 40 × 20 plus a margin of 10 on each side.
  EXPECT_NEAR(frameIgnoringRotation(*s).width, 40 + 20, 1e-6);
  EXPECT_NEAR(frameIgnoringRotation(*s).height, 20 + 20, 1e-6);
  // The indicator turns by the sum of the shown rotations, 30 + 15 = 45 degrees.
  EXPECT_NEAR(s->frameCenterRotation(), 45, 1e-6);
  gfx::Rect shown = document->convertRect(view->bounds(), view.get());
  EXPECT_NEAR(s->frame().midX(), shown.midX(), 1e-6);
  EXPECT_NEAR(s->frame().midY(), shown.midY(), 1e-6);

  setFrameIgnoringRotation(*view, {20, 20, 40, 20});  // observed: the indicator moves along
  shown = document->convertRect(view->bounds(), view.get());
  EXPECT_NEAR(s->frame().midX(), shown.midX(), 1e-6);
  // Leaving the tree hides the indicator and drops the view it followed.
  view->removeFromSuperview();
  EXPECT_TRUE(s->isHidden());
  EXPECT_EQ(s->viewToFollow(), nullptr);
}

TEST_F(IndicatorsTest, AGroupBoxMovesAndScalesEveryViewByItsFraction) {
  context->setSelectedViews({liveOf(a), liveOf(b)});
  auto s = selection();
  // The box is the union of a at (0, 0, 10, 10) and b at (20, 20, 10, 10), with one fraction kept
  // per view.
  expectRect(s->selectionFrame(), {0, 0, 30, 30});
  ASSERT_EQ(s->selectionFramesRatio().size(), 2u);

  // Counts model updates, to check that one drag writes each model once.
  UpdateCounter updatesA(a), updatesB(b);
  press({15, 15}, {5, 0});  // inside the box: the box itself takes the press
  expectRect(liveOf(a)->frame(), {5, 0, 10, 10});
  // Both views shift by the 5-point drag and keep their spacing.
  expectRect(liveOf(b)->frame(), {25, 20, 10, 10});
  EXPECT_EQ(a->x, 5);
  EXPECT_EQ(updatesA.count, 1);
  EXPECT_EQ(updatesB.count, 1);

  gfx::Rect f = s->frame();
  // Widening the 30-wide area to 60 doubles every fraction: a keeps x 5 and grows to 20 wide,
  // while b's offset of 20 from the box edge becomes 40, so its x is 5 + 40 = 45.
  s->setFrame({f.x, f.y, f.width + 30, f.height});  // the marked area 60 wide
  expectRect(liveOf(a)->frame(), {5, 0, 20, 10});
  expectRect(liveOf(b)->frame(), {45, 20, 20, 10});
}

TEST_F(IndicatorsTest, AFailedFrameUpdateLeavesNoUpdateMarkedUnderWay) {
  auto follower = std::make_shared<Failing<TDFollowingView>>(gfx::Rect{0, 0, 7, 7});
  document->addSubview(follower);
  follower->setViewToFollow(liveOf(a));
  follower->raise = true;
  try {
    liveOf(a)->setFrameOrigin({3, 3});
  } catch (const rt::Exception&) {
  }
  // The flag set while the follower updates for a view change must be cleared even though setFrame
  // threw.
  EXPECT_FALSE(follower->updatingForViewChange());

  auto box = std::make_shared<Failing<TDSelectionIndicator>>(gfx::Rect{0, 0, 7, 7});
  document->addSubview(box);
  box->setMultipleSelection({liveOf(a), liveOf(b)});
  box->raise = true;
  EXPECT_THROW(box->updateFrame(), rt::Exception);
  box->raise = false;
  // Resizing the box still lays the views out again.
  gfx::Rect f = box->frame();
  // Adding the marked area's own width doubles it, so b's 10-point width should become 20.
  box->setFrame({f.x, f.y, f.width + box->selectionFrame().width, f.height});
  EXPECT_NEAR(liveOf(b)->frame().width, 20, 1e-6);
}

TEST_F(IndicatorsTest, PressesOnTheIndicatorGoWhereTheRulesSay) {
  auto view = liveOf(b);
  context->setSelectedViews({view});
  auto s = selection();
  // b sits at (20, 20, 10, 10) and the margin is 10 at zoom 1, so the indicator spans 10 to 40 on
  // each axis; (100, 100) lies outside it.
  ASSERT_EQ(s->superview(), scroll->contentView());
  EXPECT_EQ(s->hitTest({25, 25}), nullptr);  // the marked area: through to the views below
  EXPECT_EQ(s->hitTest({14, 14}), view);     // the margin
  EXPECT_EQ(s->hitTest({31, 31}), view);     // a corner square
  EXPECT_EQ(s->hitTest({100, 100}), nullptr);
  // The hover indicator returns no view for a point over its outline.
  EXPECT_EQ(controller->hoverIndicator()->hitTest({25, 25}), nullptr);
  controller->hide();  // hidden around an animation preview: no presses at all
  EXPECT_EQ(s->hitTest({14, 14}), nullptr);
  controller->show();

  context->setSelectedViews({liveOf(a), view});
  // With two views selected the box returns itself for a point in the marked area, unlike the
  // single-view case above.
  EXPECT_EQ(s->hitTest({15, 15}), s);
  auto recorder = std::make_shared<ClickRecorder>();
  view->setDelegate(recorder);
  // Shift lets the click pass through the box to b, whose delegate records it.
  press({25, 25}, {}, appkit::NSEventModifierFlagShift);  // Shift-click through the box
  EXPECT_EQ(recorder->clicked, std::vector<TDDraggableView*>{view.get()});
}

TEST_F(IndicatorsTest, TheAddActionButtonShowsWhileTheHubAllowsAnAction) {
  auto hub = std::make_shared<IndicatorsHub>();
  context->setActions(hub);
  context->setSelectedViews({liveOf(a)});
  auto button = selection()->addComponentActionButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->superview(), selection());
  // The button is 21 wide and sits flush with the indicator's right edge.
  EXPECT_EQ(button->frame().width, 21);
  EXPECT_EQ(button->frame().x + button->frame().width, selection()->bounds().width);
  // A click removes the button and asks the hub to add an action once.
  button->performClick(nullptr);
  EXPECT_EQ(button->superview(), nullptr);
  EXPECT_EQ(hub->adds, 1);
  // With the hub refusing, a new selection brings no button back.
  hub->can = false;
  context->setSelectedViews({liveOf(a), liveOf(b)});
  EXPECT_EQ(button->superview(), nullptr);
}

TEST_F(IndicatorsTest, TheControllerFollowsItsContext) {
  auto s = selection();
  auto hover = controller->hoverIndicator();
  EXPECT_TRUE(s->isHidden());
  EXPECT_TRUE(hover->isHidden());

  context->setSelectedViews({liveOf(a)});
  struct Case {
    TDUIViewPtr hovered;
    bool shown;
  } cases[] = {{liveOf(a), false}, {liveOf(b), true}, {nullptr, false}};
  for (const auto& c : cases) {
    controller->setHoverView(c.hovered);
    EXPECT_EQ(!hover->isHidden(), c.shown);
    if (c.shown) {
      expectRect(hover->frame(), liveOf(b)->frame());
      EXPECT_EQ(hover->superview(), scroll->contentView());
    }
  }
  controller->setHoverView(liveOf(b));
  // Clearing the selection hides the box but leaves the hover outline untouched.
  context->setSelectedViews({});
  EXPECT_TRUE(s->isHidden());
  EXPECT_FALSE(hover->isHidden());

  auto state = TPStateView::stateViewForModel(r, nullptr, canvas);
  document->addSubview(state);
  state->setFrame({500, 500, 100, 50});
  // A selected state view is followed through its root view, with no multiple selection and the
  // usual 10-point margin: (500, 500, 100, 50) becomes (490, 490, 120, 70).
  context->setSelectedStateViews({state});
  EXPECT_FALSE(s->isHidden());
  EXPECT_TRUE(s->multipleSelection().empty());
  EXPECT_EQ(s->viewToFollowRoot, state->rootView());
  expectRect(s->frame(), {490, 490, 120, 70});
}

}  // namespace zelto
