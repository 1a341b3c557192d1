/*
 * Tests view geometry. It checks point and rect conversion across flipped and unflipped views and
 * a shifted bounds origin, autoresizing under each mask, the bounding frame of a rotated view, hit
 * testing with hidden views, and the rules for recording and refusing layout constraints. viewAt
 * builds a free-standing view with the given frame and flipping.
 */
#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/constraint.h"
#include "platform/appkit/view.h"
#include "platform/runtime/exception.h"

namespace {

using namespace appkit;

std::shared_ptr<NSView> viewAt(gfx::Rect frame, bool flipped = false) {
  auto v = std::make_shared<NSView>(frame);
  v->setFlipped(flipped);
  return v;
}

// flipped's top edge sits at root y 20 + 100 = 120. A flipped y of f is therefore at window y 120
// − f.
TEST(ViewGeometry, ConvertsPointsBetweenFlippedAndUnflippedViews) {
  auto window = NSWindow::make({0, 0, 400, 300});
  auto root = window->contentView();                 // unflipped, y up
  auto flipped = viewAt({10, 20, 200, 100}, true);   // y down inside
  auto inner = viewAt({5, 10, 50, 40});              // unflipped inside a flipped one
  root->addSubview(flipped);
  flipped->addSubview(inner);

  struct Case {
    const NSView* view;
    gfx::Point local;
    gfx::Point inWindow;
  } cases[] = {
      {flipped.get(), {0, 0}, {10, 120}},    // top-left of the flipped view
      {flipped.get(), {0, 100}, {10, 20}},   // its bottom-left
      {inner.get(), {0, 0}, {15, 70}},       // bottom-left of inner: flipped y 50 → window 120 - 50
      {inner.get(), {0, 40}, {15, 110}},     // top-left of inner
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.view->convertPointToView(c.local, nullptr), c.inWindow);
    EXPECT_EQ(c.view->convertPoint(c.inWindow, nullptr), c.local);
  }
  // Between views directly, and with a scrolled bounds origin.
  EXPECT_EQ(inner->convertPointToView({0, 0}, flipped.get()), (gfx::Point{5, 50}));
  // Shifting the bounds origin by 30 makes local y 30 the visible top edge, so it maps to window y
  // 120.
  flipped->setBoundsOrigin({0, 30});
  EXPECT_EQ(flipped->convertPointToView({0, 30}, nullptr), (gfx::Point{10, 120}));
  // The shift moves inner up by 30 on screen: its bottom-left goes from window y 70 to 100.
  EXPECT_EQ(root->convertRect({0, 0, 10, 10}, inner.get()), (gfx::Rect{15, 100, 10, 10}));
}

TEST(ViewGeometry, AutoresizingFollowsTheMask) {
  struct Case {
    NSAutoresizingMaskOptions mask;
    // The parent grows by 100 in width and 60 in height. Sizable parts take the whole change; e.g.
    // width 50 + 100 = 150.
    gfx::Rect after;  // child at (10, 10, 50, 20) in a 200x100 parent grown to 300x160
  } cases[] = {
      {NSViewNotSizable, {10, 10, 50, 20}},
      {NSViewWidthSizable | NSViewHeightSizable, {10, 10, 150, 80}},
      {NSViewMinXMargin | NSViewMinYMargin, {110, 70, 50, 20}},           // stays at the top right
      {NSViewWidthSizable | NSViewMaxYMargin, {10, 10, 150, 20}},         // stays at the bottom, stretches
      {NSViewMinXMargin | NSViewMaxXMargin, {60, 10, 50, 20}},            // centred: the change is shared
      {~NSViewMaxYMargin & ~NSViewMinYMargin & ~NSViewHeightSizable & ~NSViewMinXMargin & ~NSViewMaxXMargin,
       {10, 10, 150, 20}},  // extra bits beyond the six are ignored
  };
  for (const auto& c : cases) {
    auto parent = viewAt({0, 0, 200, 100});
    auto child = viewAt({10, 10, 50, 20});
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    parent->setFrameSize({300, 160});
    EXPECT_EQ(child->frame(), c.after) << c.mask;
  }
}

// A 100×20 frame centred at (50, 10) turned 90° has a 20×100 bounding box, so x is 50 − 10 = 40.
TEST(ViewGeometry, RotatedViewsAnswerTheirBoundingBox) {
  auto v = viewAt({0, 0, 100, 20});
  v->setFrameCenterRotation(90);
  EXPECT_NEAR(v->frame().width, 20, 1e-9);
  EXPECT_NEAR(v->frame().height, 100, 1e-9);
  EXPECT_NEAR(v->frame().x, 40, 1e-9);
  v->setFrameCenterRotation(0);
  EXPECT_EQ(v->frame(), (gfx::Rect{0, 0, 100, 20}));
}

// Hit points are in the content view's coordinates. Subviews added later are on top.
TEST(ViewGeometry, HitTestingFindsTheTopmostVisibleView) {
  auto window = NSWindow::make({0, 0, 200, 200});
  auto back = viewAt({0, 0, 100, 100});
  auto front = viewAt({50, 50, 100, 100}, true);
  auto deep = viewAt({0, 0, 10, 10});  // top-left corner of the flipped front view
  window->contentView()->addSubview(back);
  window->contentView()->addSubview(front);
  front->addSubview(deep);
  auto root = window->contentView();
  EXPECT_EQ(root->hitTest({60, 60}), front);
  EXPECT_EQ(root->hitTest({20, 20}), back);
  // x 55 is 5 into front. In flipped front, y 145 is 150 − 145 = 5 from the top, which lands
  // inside deep's 10×10 corner.
  EXPECT_EQ(root->hitTest({55, 145}), deep);
  EXPECT_EQ(root->hitTest({190, 10}), root);
  // A point outside the root itself hits nothing, not the root.
  EXPECT_EQ(root->hitTest({500, 10}), nullptr);
  front->setHidden(true);
  EXPECT_EQ(root->hitTest({60, 60}), back);
  EXPECT_TRUE(deep->isHiddenOrHasHiddenAncestor());
}

TEST(ViewGeometry, ConstraintsAreRecordedAndIllegalOnesRefused) {
  auto parent = viewAt({0, 0, 200, 100});
  auto child = viewAt({});
  parent->addSubview(child);
  auto width = NSLayoutConstraint::constraintWithItem(child, NSLayoutAttribute::Width, NSLayoutRelation::Equal,
                                                      nullptr, NSLayoutAttribute::NotAnAttribute, 0, 120);
  width->setPriority(923);
  width->setActive(true);
  // A constraint with no second item is installed on its own view. Even with a multiplier of 0
  // passed in, it reads back 1.
  EXPECT_EQ(child->constraints().size(), 1u);  // no second item: on the view itself
  EXPECT_EQ(width->multiplier(), 1);
  auto top = NSLayoutConstraint::constraintWithItem(child, NSLayoutAttribute::Top, NSLayoutRelation::Equal, parent,
                                                    NSLayoutAttribute::Bottom, 0.25, 8);
  top->setActive(true);
  EXPECT_EQ(parent->constraints(), std::vector{top});
  top->setActive(false);
  EXPECT_TRUE(parent->constraints().empty());

  // These two attribute and multiplier combinations are refused as soon as they are created.
  EXPECT_THROW(NSLayoutConstraint::constraintWithItem(child, NSLayoutAttribute::Left, NSLayoutRelation::Equal, nullptr,
                                                      NSLayoutAttribute::NotAnAttribute, 1, 5),
               rt::Exception);
  EXPECT_THROW(NSLayoutConstraint::constraintWithItem(child, NSLayoutAttribute::Top, NSLayoutRelation::Equal, parent,
                                                      NSLayoutAttribute::Top, 0, 5),
               rt::Exception);
  auto stranger = viewAt({});
  auto loose = NSLayoutConstraint::constraintWithItem(child, NSLayoutAttribute::Width, NSLayoutRelation::Equal,
                                                      stranger, NSLayoutAttribute::Width, 1, 0);
  // stranger shares no ancestor with child. Creating the constraint works, but activating it
  // throws.
  EXPECT_THROW(loose->setActive(true), rt::Exception);
}

}  // namespace
