/*
 * Exercises a scroll view's magnification, its clip view's bounds notifications, scrolling a rect
 * into view, click gesture recognizers and cursor rects. Every test starts from a 400 × 300 window
 * whose content is a scroll view holding a 1000 × 1000 document view, so the clip view can scroll
 * as far as an origin of (600, 700). Time for animations passes only when a test advances the main
 * run loop.
 */
#include <gtest/gtest.h>

#include "platform/appkit/animation.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/gesture_recognizer.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"

namespace {

using namespace appkit;

class CanvasScrollingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = NSWindow::make({0, 0, 400, 300});
    scroll = std::make_shared<NSScrollView>(gfx::Rect{0, 0, 400, 300});
    window->setContentView(scroll);
    document = std::make_shared<NSView>(gfx::Rect{0, 0, 1000, 1000});
    scroll->setDocumentView(document);
  }
  // Resets the shared singletons the tests touch, so each test starts with an empty notification
  // center, an idle run loop, no running animation group and no pressed mouse buttons.
  void TearDown() override {
    NSAnimationContext::reset();
    ns::NotificationCenter::defaultCenter().reset();
    ns::RunLoop::main().reset();
    NSEvent::setPressedMouseButtons(0);
  }
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<NSScrollView> scroll;
  std::shared_ptr<NSView> document;
};

TEST_F(CanvasScrollingTest, MagnificationIsClampedObservedAndKeepsItsCentre) {
  int changes = 0;
  auto observer = std::make_shared<int>();
  // Counts each key-value notice for magnification; the int held by observer is only passed as the
  // observing object.
  addObserverForKeyPath(scroll, "magnification", observer, [&](const rt::ObjectPtr&, const std::string&) { ++changes; });
  scroll->minMagnification = 0.1;
  scroll->maxMagnification = 8;
  struct Case {
    double asked, expected;
  };
  // With limits 0.1 and 8, the values 3 and 6 pass through, 20 is clamped to 8 and 0.01 to 0.1;
  // each result differs from the one before, so there are four notices.
  for (auto c : {Case{3, 3}, Case{6, 6}, Case{20, 8}, Case{0.01, 0.1}}) {
    scroll->setMagnification(c.asked);
    EXPECT_DOUBLE_EQ(scroll->magnification(), c.expected) << c.asked;
  }
  EXPECT_EQ(changes, 4);
  scroll->setMagnification(0.1);  // unchanged: no notice
  EXPECT_EQ(changes, 4);

  scroll->setMagnification(1);
  scroll->contentView()->setBoundsOrigin({0, 0});
  // Zooming from 1 to 2 about (100, 100) halves the visible width from 400 to 200 while that point
  // stays put, so the origin becomes 100 − (100 − 0) / 2 = 50 on each axis.
  scroll->setMagnification(2, {100, 100});
  EXPECT_EQ(scroll->contentView()->bounds().origin(), (gfx::Point{50, 50}));

  // An 800 × 300 rect in a 400 × 300 view needs min(400 / 800, 300 / 300) = 0.5 to fit.
  scroll->magnifyToFitRect({0, 0, 800, 300});
  EXPECT_DOUBLE_EQ(scroll->magnification(), 0.5);
}

TEST_F(CanvasScrollingTest, AnimatedMagnificationMovesOnTheClock) {
  NSAnimationContext::runAnimationGroup([&](NSAnimationContext& group) {
    group.setDuration(1);
    animator(scroll).setMagnification(3, {0, 0});
  });
  // Half of the one-second animation has passed, so the value lies strictly between 1 and the
  // target 3; after 1.5 s in all it has landed exactly.
  ns::RunLoop::main().advance(0.5);
  EXPECT_GT(scroll->magnification(), 1);
  EXPECT_LT(scroll->magnification(), 3);
  ns::RunLoop::main().advance(1);
  EXPECT_DOUBLE_EQ(scroll->magnification(), 3);
}

TEST_F(CanvasScrollingTest, ClipViewPostsBoundsChangesOnlyWhenAskedAndOnlyOnChange) {
  int posts = 0;
  ns::NotificationCenter::defaultCenter().addObserver(NSViewBoundsDidChangeNotification, scroll->contentView(),
                                                      [&](const ns::Notification&) { ++posts; });
  // Posting is off by default, so this move goes unreported; of the two later moves only the first
  // changes the origin, giving one post.
  scroll->contentView()->setBoundsOrigin({10, 10});
  EXPECT_EQ(posts, 0);
  scroll->contentView()->postsBoundsChangedNotifications = true;
  scroll->contentView()->setBoundsOrigin({20, 10});
  scroll->contentView()->setBoundsOrigin({20, 10});
  EXPECT_EQ(posts, 1);
}

TEST_F(CanvasScrollingTest, ScrollingARectToVisibleMovesTheLeastAndStaysInTheDocument) {
  struct Case {
    gfx::Point start;
    gfx::Rect child;
    gfx::Point origin;
    bool scrolled;
  };
  // From (0, 0) the child's far edges at 600 and 700 must reach the view's right and bottom,
  // giving (200, 400); the child at 950 is clamped to the document's largest origin (600, 700); a
  // child taller than 300 is aligned at its top, y 100.
  const Case cases[] = {
      {{0, 0}, {50, 50, 100, 100}, {0, 0}, false},            // already shown
      {{0, 0}, {500, 600, 100, 100}, {200, 400}, true},       // far edges brought in
      {{0, 500}, {0, 100, 50, 50}, {0, 100}, true},           // near edge brought in
      {{0, 0}, {950, 950, 100, 100}, {600, 700}, true},       // kept within the document
      {{0, 0}, {0, 100, 50, 500}, {0, 100}, true},            // taller than the view: its near edge shows
  };
  for (const auto& c : cases) {
    auto child = std::make_shared<NSView>(c.child);
    document->addSubview(child);
    scroll->contentView()->setBoundsOrigin(c.start);
    EXPECT_EQ(child->scrollRectToVisible(child->bounds()), c.scrolled) << c.child.x << "," << c.child.y;
    EXPECT_EQ(scroll->documentVisibleRect().origin(), c.origin) << c.child.x << "," << c.child.y;
    // Each case adds its own child, so the previous one is removed to keep a single child in the
    // document.
    child->removeFromSuperview();
  }
  EXPECT_FALSE(NSView(gfx::Rect{0, 0, 10, 10}).scrollRectToVisible({0, 0, 10, 10})) << "no clip view above";
}

TEST_F(CanvasScrollingTest, EachMagnificationPostsOneBoundsChangeOfTheClipView) {
  int posts = 0;
  ns::NotificationCenter::defaultCenter().addObserver(NSViewBoundsDidChangeNotification, scroll->contentView(),
                                                      [&](const ns::Notification&) { ++posts; });
  scroll->contentView()->postsBoundsChangedNotifications = true;
  struct Case {
    double magnification;
    std::optional<gfx::Point> centre;
    int posts;  // in all
  } cases[] = {
      {2, std::nullopt, 1},  // the origin stays: the size alone changed
      {4, gfx::Point{300, 200}, 2},  // the origin moves as well: still one notice
      {4, std::nullopt, 2},  // no change, no notice
  };
  for (const auto& c : cases) {
    if (c.centre)
      scroll->setMagnification(c.magnification, *c.centre);
    else
      scroll->setMagnification(c.magnification);
    EXPECT_EQ(posts, c.posts) << c.magnification;
  }
}

class Gate : public NSGestureRecognizerDelegate {
 public:
  bool allow = true;
  // Vetoes recognition whenever allow is false, so a test can switch clicks off without removing
  // the recognizer.
  bool gestureRecognizerShouldBegin(NSGestureRecognizer&) override { return allow; }
};

TEST_F(CanvasScrollingTest, AClickReachesTheRecognizersAboveThePressedViewWhenTheirDelegateAllows) {
  int clicks = 0;
  gfx::Point where;
  auto gate = std::make_shared<Gate>();
  auto clip = scroll->contentView();
  // With a null view the location is in window coordinates, which is why it equals the press point
  // below.
  auto click = std::make_shared<NSClickGestureRecognizer>([&](NSGestureRecognizer& r) {
    ++clicks;
    where = r.locationInView(nullptr);
  });
  click->setDelegate(gate);
  addGestureRecognizer(*clip, click);
  EXPECT_EQ(click->view(), clip);

  // A click needs both the down and the up at the same point; the recognizer on the clip view sees
  // it because the pressed view lies inside the clip view.
  auto press = [&](gfx::Point at) {
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::LeftMouseDown, at, 0));
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::LeftMouseUp, at, 0));
  };
  press({30, 40});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(where, (gfx::Point{30, 40}));
  gate->allow = false;
  press({30, 40});
  EXPECT_EQ(clicks, 1);
  gate->allow = true;
  // After removal the same press reaches no recognizer and the clip view's list is empty.
  removeGestureRecognizer(*clip, click);
  press({30, 40});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(gestureRecognizers(*clip).empty());
}

TEST_F(CanvasScrollingTest, DisabledCursorRectsLeaveTheCursorAlone) {
  NSCursor::closedHandCursor()->set();
  // While cursor rects are disabled a mouse move keeps the cursor set by hand; once enabled, the
  // next move resets it to the arrow.
  window->disableCursorRects();
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::MouseMoved, {10, 10}, 0));
  EXPECT_EQ(NSCursor::currentCursor(), NSCursor::closedHandCursor());
  window->enableCursorRects();
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::MouseMoved, {11, 10}, 0));
  EXPECT_EQ(NSCursor::currentCursor(), NSCursor::arrowCursor());
}

}  // namespace
