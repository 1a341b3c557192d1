/*
 * Exercises TDDraggableView by sending synthetic mouse and modifier events through a window and
 * moving the main run loop's clock by hand, so time thresholds and double clicks are fully
 * controlled. Each test then checks the view's frame, hit tests, cursor rectangles and delegate
 * reports. DragRecorder stores the name of every delegate callback in arrival order, so a test can
 * compare a whole press as one sequence. The fixture gives each test a 1000 × 1000 window whose
 * content view holds a 100 × 100 draggable view at (100, 100), with a recorder as its delegate. It
 * then advances the clock one second so no earlier press counts toward a double click.
 */
#include "plugin/preview/draggable_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/appkit/cursor.h"
#include "platform/appkit/image_cursor.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"

namespace zelto {

// Records every report, answering the selectors its class lists.
class DragRecorder : public rt::Object, public TDDraggableViewDelegate {
  RT_CLASS(DragRecorder)
 public:
  // Callback names in the order they arrived. Tests compare the whole vector, so an extra or
  // missing report fails them.
  std::vector<std::string> calls;
  // One rectangle per "step" entry in calls, in the same order, holding the change passed with it.
  std::vector<gfx::Rect> changes;
  // The view named by the latest hover-begin report. HoverReportsTheDraggableViewUnderThePointer
  // expects the nested child here, not the view the delegate is set on.
  std::shared_ptr<TDDraggableView> hovered;
  void uiViewDidBeginDragging(TDDraggableView&) override { calls.push_back("begin"); }
  void uiViewDidEndDragging(TDDraggableView&) override { calls.push_back("end"); }
  void uiViewDraggingMoved(TDDraggableView&) override { calls.push_back("moved"); }
  void uiViewDidRightClick(TDDraggableView&) override { calls.push_back("right"); }
  void uiViewDidClick(TDDraggableView&) override { calls.push_back("click"); }
  void uiViewDidDoubleClick(TDDraggableView&) override { calls.push_back("double"); }
  void uiViewMouseDidBeginHovering(TDDraggableView&, const TDDraggableViewPtr& view, appkit::NSEvent&) override {
    calls.push_back("hover");
    hovered = view;
  }
  void uiViewMouseDidEndHovering(TDDraggableView&) override { calls.push_back("unhover"); }
  void uiViewDidDragToChangeFrame(TDDraggableView&, const gfx::Rect& change) override {
    calls.push_back("step");
    changes.push_back(change);
  }
};
// The selector list decides which reports reach the recorder, not the overrides. EndOnlyRecorder
// inherits every override but lists one selector, and the test expects it to hear only "end".
RT_DEFINE_CLASS(DragRecorder, rt::Object, "uiViewDidBeginDragging:", "uiViewDidEndDragging:", "uiViewDraggingMoved:",
                "uiViewDidRightClick:", "uiViewDidClick:", "uiViewDidDoubleClick:",
                "uiView:mouseDidBeginHovering:event:", "uiViewMouseDidEndHovering:",
                "uiViewDidDragToChangeFrame:changes:")

// Answers only the end of a press.
class EndOnlyRecorder : public DragRecorder {
  RT_CLASS(EndOnlyRecorder)
};
// Narrows the listed selectors to the end of a press. DelegateHearsThePressInOrder expects a click
// through this delegate to record just "end", with no begin, moved or click.
RT_DEFINE_CLASS(EndOnlyRecorder, rt::Object, "uiViewDidEndDragging:")

using appkit::NSEvent;
using appkit::NSEventType;

class DraggableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::NSApplication::shared().reset();  // no pointer left over from an earlier test
    window = appkit::NSWindow::make({0, 0, 1000, 1000});
    content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 1000, 1000});
    window->setContentView(content);
    // The window and content view share an origin, so window point (150, 150) is (50, 50) inside
    // this view and (198, 150) is in its right-edge zone.
    view = std::make_shared<TDDraggableView>(gfx::Rect{100, 100, 100, 100});
    content->addSubview(view);
    recorder = std::make_shared<DragRecorder>();
    view->setDelegate(recorder);
    ns::RunLoop::main().advance(1);  // far from any earlier press
  }
  void TearDown() override {
    // A flags-changed event with no flags ends any Shift or Command a test left held.
    // ReleasingShiftFreesBothAxesOnTheNextStep relies on the same event in the middle of a drag.
    send(NSEventType::FlagsChanged, {}, 0);
    // Resets the shared clock so time advanced in one test doesn't carry into the next.
    ns::RunLoop::main().reset();
  }

  // FlagsChanged becomes a key event with empty characters that carries only the flags. Every
  // other type becomes a mouse event at window point at, with the given click count.
  void send(NSEventType type, gfx::Point at, appkit::NSEventModifierFlags flags = 0, long clicks = 1) {
    auto event = type == NSEventType::FlagsChanged ? NSEvent::keyEvent(type, "", 0, flags)
                                                   : NSEvent::mouseEvent(type, at, flags, clicks);
    window->sendEvent(*event);
  }
  // A press at `at` (window), steps of `delta` each after `wait`, a release.
  void pressDragRelease(gfx::Point at, std::vector<gfx::Point> steps, appkit::NSEventModifierFlags flags = 0,
                        double wait = 0.2) {
    send(NSEventType::LeftMouseDown, at, flags);
    gfx::Point p = at;
    for (auto step : steps) {
      // The default 0.2 s wait before each step passes the early-move threshold shown in
      // SmallEarlyMovesWaitForTheThreshold, so each delta moves the view in full.
      ns::RunLoop::main().advance(wait);
      // Steps add up: {{5, 0}, {5, 0}} from (150, 150) drags to (155, 150) and then to (160, 150).
      p = {p.x + step.x, p.y + step.y};
      send(NSEventType::LeftMouseDragged, p, flags);
    }
    // Releases where the last step ended. With no steps this is the press point, which makes a
    // plain click.
    send(NSEventType::LeftMouseUp, p, flags);
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSView> content;
  std::shared_ptr<TDDraggableView> view;
  std::shared_ptr<DragRecorder> recorder;
};

TEST_F(DraggableViewTest, HandlesFollowTheSizeAndCornersWinOverEdges) {
  struct Case {
    gfx::Size size;
    gfx::Point point;
    int handle;
  };
  // cornerHitTest takes a point in the view's own space, with y growing upward. The table expects
  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, 4 left edge, 5 right edge, 6 top edge,
  // 7 bottom edge and 8 inside. On each axis a corner wins over an edge.
  for (auto c : std::vector<Case>{{{100, 100}, {2, 2}, 2},
                                  {{100, 100}, {50, 95}, 6},
                                  {{100, 100}, {50, 50}, 8},
                                  {{100, 100}, {98, 98}, 1},
                                  {{100, 100}, {98, 3}, 3},
                                  {{100, 100}, {3, 97}, 0},
                                  {{100, 100}, {50, 3}, 7},
                                  {{100, 100}, {3, 50}, 4},
                                  {{100, 100}, {97, 50}, 5},
                                  {{16, 16}, {7, 3}, 2},  // 8-point handles
                                  {{30, 30}, {11, 15}, 8}}) {
    // The origin is 0 so the frame only sets the size; the handle zones are expected to follow it.
    // At 16 × 16, x = 7 is still the left zone, while at 30 × 30, x = 11 is already inside.
    view->setFrame({0, 0, c.size.width, c.size.height});
    EXPECT_EQ(view->cornerHitTest(c.point), c.handle) << c.point.x << "," << c.point.y;
  }
  // The zone sizes follow each dimension on its own: 16 wide gives 8, and 40 high gives 10.
  view->setFrame({0, 0, 16, 40});
  EXPECT_EQ(view->widthDragPixles(), 8);
  EXPECT_EQ(view->heightDragPixles(), 10);
}

TEST_F(DraggableViewTest, SmallEarlyMovesWaitForTheThreshold) {
  send(NSEventType::LeftMouseDown, {150, 150});
  ns::RunLoop::main().advance(0.1);
  // At 0.1 s after the press, a 3-point move leaves x at 100 and reports no step.
  send(NSEventType::LeftMouseDragged, {153, 150});
  EXPECT_EQ(view->frame().x, 100);
  EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "step"), 0);
  ns::RunLoop::main().advance(0.1);
  send(NSEventType::LeftMouseDragged, {153, 150});  // the same place, now past 0.15 s: the 3 points count
  // The move is measured from the press at 150, not from the last event, so the 3 points held back
  // earlier still count: x becomes 103.
  EXPECT_EQ(view->frame().x, 103);
  send(NSEventType::LeftMouseUp, {153, 150});
}

TEST_F(DraggableViewTest, DragStepsFollowTheHandleTableAndModifiers) {
  using appkit::NSEventModifierFlagOption;
  using appkit::NSEventModifierFlagShift;
  struct Case {
    const char* name;
    gfx::Rect start;
    gfx::Point pressAt;  // in the view
    gfx::Point delta;
    appkit::NSEventModifierFlags flags;
    gfx::Rect expected;
    std::function<void(TDDraggableView&)> configure;
  };
  // Frames are {x, y, width, height}, with y growing upward. For example, "bottom-right corner"
  // pulls the right edge from 200 to 210 and the bottom from 100 to 90, giving {100, 90, 110,
  // 110}. The Shift edge case widens 200 to 220, keeps the 2 : 1 ratio with a height of 110, and
  // centres it vertically at y 95. With minWidth 40, dragging the left edge by 95 stops at width
  // 40 with the right edge still at 200, so x is 160.
  std::vector<Case> cases = {
      {"move", {100, 100, 100, 100}, {50, 50}, {10, 3}, 0, {110, 103, 100, 100}, {}},
      {"bottom-right corner", {100, 100, 100, 100}, {98, 2}, {10, -10}, 0, {100, 90, 110, 110}, {}},
      {"top-left corner", {100, 100, 100, 100}, {2, 98}, {-10, 10}, 0, {90, 100, 110, 110}, {}},
      {"Shift on the right edge keeps the ratio about the centre", {100, 100, 200, 100}, {198, 50}, {20, 0},
       NSEventModifierFlagShift, {100, 95, 220, 110}, {}},
      {"Option keeps the centre", {100, 100, 100, 100}, {98, 50}, {20, 0}, NSEventModifierFlagOption,
       {90, 100, 120, 100}, {}},
      {"minimum width from the left edge", {100, 100, 100, 100}, {2, 50}, {95, 0}, 0, {160, 100, 40, 100},
       [](TDDraggableView& v) { v.minWidth = 40; }},
      {"Shift locks a move to its larger axis", {100, 100, 100, 100}, {50, 50}, {10, 3}, NSEventModifierFlagShift,
       {110, 100, 100, 100}, {}},
      {"only x may move", {100, 100, 100, 100}, {50, 50}, {10, 7}, 0, {110, 100, 100, 100},
       [](TDDraggableView& v) {
         // With dragging turned off and only draggableX turned on, the (10, 7) move keeps just its
         // x part.
         v.setDraggable(false);
         v.draggableX = true;
       }},
      {"an edge zone of a fixed-size view moves along one axis", {100, 100, 100, 100}, {3, 50}, {10, 7}, 0,
       {110, 100, 100, 100}, [](TDDraggableView& v) { v.resizable = false; }},
      {"limits hold the origin", {100, 100, 100, 100}, {50, 50}, {-50, 50}, 0, {80, 120, 100, 100},
       [](TDDraggableView& v) {
         // The move to (50, 150) is clamped to x 80 and y 120.
         v.minX = 80;
         v.maxY = 120;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the default values so a previous case's configure, such as minWidth or
    // setDraggable(false), doesn't carry over.
    view->fillDefaultValues();
    view->setFrame(c.start);
    if (c.configure) c.configure(*view);
    // A second between cases keeps each press from being read as a double click with the one
    // before.
    ns::RunLoop::main().advance(1);
    // pressAt is in the view's space, so the start origin is added to get the window point.
    pressDragRelease({c.start.x + c.pressAt.x, c.start.y + c.pressAt.y}, {c.delta}, c.flags);
    EXPECT_EQ(view->frame(), c.expected);
  }
}

TEST_F(DraggableViewTest, ReleasingShiftFreesBothAxesOnTheNextStep) {
  send(NSEventType::LeftMouseDown, {150, 150}, appkit::NSEventModifierFlagShift);
  ns::RunLoop::main().advance(0.2);
  send(NSEventType::LeftMouseDragged, {160, 153}, appkit::NSEventModifierFlagShift);
  // With Shift held, the (10, 3) step keeps only its larger x part, so y stays at 100.
  EXPECT_EQ(view->frame().origin(), (gfx::Point{110, 100}));
  send(NSEventType::FlagsChanged, {}, 0);
  // With the flags cleared, the next step uses the full offset from the press, (10, 13), and the
  // origin becomes (110, 110).
  send(NSEventType::LeftMouseDragged, {160, 163});
  EXPECT_EQ(view->frame().origin(), (gfx::Point{110, 110}));
  send(NSEventType::LeftMouseUp, {160, 163});
  // No modifier monitor remains once the mouse is up.
  EXPECT_FALSE(view->hasModifierMonitor());
}

TEST_F(DraggableViewTest, CommandAtTheFirstStepTurnsSnappingOffUntilAModifierChanges) {
  send(NSEventType::LeftMouseDown, {150, 150});
  ns::RunLoop::main().advance(0.2);
  // Command arrives with the first step, not with the press.
  send(NSEventType::LeftMouseDragged, {155, 150}, appkit::NSEventModifierFlagCommand);
  EXPECT_TRUE(view->shouldIgnoreStickyPoints());
  send(NSEventType::LeftMouseDragged, {158, 150});
  // Command is absent from this step's flags, yet snapping stays off.
  EXPECT_TRUE(view->shouldIgnoreStickyPoints());  // not read again
  // A flags change makes the next step read the modifiers again, now without Command.
  send(NSEventType::FlagsChanged, {}, 0);
  send(NSEventType::LeftMouseDragged, {160, 150});
  EXPECT_FALSE(view->shouldIgnoreStickyPoints());
  send(NSEventType::LeftMouseUp, {160, 150});
}

TEST_F(DraggableViewTest, ShiftResizeOfAViewWithoutWidthKeepsTheStepsSize) {
  view->setFrame({100, 100, 0, 50});
  // Calling mouseDown directly skips the window's dispatch. At x 100.5 on a zero-wide view at x
  // 100, the press still picks the bottom-right corner.
  auto press = NSEvent::mouseEvent(NSEventType::LeftMouseDown, {100.5, 105}, appkit::NSEventModifierFlagShift);
  view->mouseDown(*press);
  EXPECT_EQ(view->resizeCorner(), kTDCornerBottomRight);
  ns::RunLoop::main().advance(0.2);
  auto drag = NSEvent::mouseEvent(NSEventType::LeftMouseDragged, {120.5, 95}, appkit::NSEventModifierFlagShift);
  view->mouseDragged(*drag);
  // With no width there is no ratio to keep under Shift, so the step applies as it is. The width
  // goes from 0 to 20, and the bottom moves from 105 to 95, giving y 90 and height 60.
  EXPECT_EQ(view->frame(), (gfx::Rect{100, 90, 20, 60}));
  view->mouseUp(*drag);
}

TEST_F(DraggableViewTest, ReleaseRoundsTheFrameAndNaNBecomesOne) {
  view->setFrame({10.4, 20.6, 99.5, 50.49});
  pressDragRelease({40, 40}, {});
  // The release rounds each part: 10.4 → 10, 20.6 → 21, 99.5 → 100 and 50.49 → 50.
  EXPECT_EQ(view->frame(), (gfx::Rect{10, 21, 100, 50}));
  // setFrame on its own, with no press, turns the NaN x and the NaN height into 1.
  view->setFrame({NAN, 5, 10, NAN});
  EXPECT_EQ(view->frame(), (gfx::Rect{1, 5, 10, 1}));
}

TEST_F(DraggableViewTest, DelegateHearsThePressInOrder) {
  pressDragRelease({150, 150}, {{5, 0}});
  // A step reports its raw frame, then the frame after snapping.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"begin", "moved", "moved", "step", "moved", "end"}));
  // The change passed with the one step is the 5-point x offset as a rectangle, with no change of
  // size.
  EXPECT_EQ(recorder->changes, (std::vector<gfx::Rect>{{5, 0, 0, 0}}));

  recorder->calls.clear();
  ns::RunLoop::main().advance(1);
  pressDragRelease({150, 150}, {});
  // A press with no steps reports click where a drag reported step and end.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"begin", "moved", "click"}));

  auto endOnly = std::make_shared<EndOnlyRecorder>();
  view->setDelegate(endOnly);
  ns::RunLoop::main().advance(1);
  pressDragRelease({150, 150}, {});
  // The new delegate lists only uiViewDidEndDragging:, so the same click that gave begin, moved
  // and click above records only "end" here.
  EXPECT_EQ(endOnly->calls, (std::vector<std::string>{"end"}));
}

TEST_F(DraggableViewTest, ASecondPressSoonAfterIsADoubleClick) {
  pressDragRelease({150, 150}, {});
  // The second press comes 0.1 s after the first, so it reports double instead of begin. The
  // third, 0.3 s later, starts afresh with begin.
  ns::RunLoop::main().advance(0.1);
  pressDragRelease({150, 150}, {});
  ns::RunLoop::main().advance(0.3);
  pressDragRelease({150, 150}, {});
  std::vector<std::string> presses;
  for (const auto& c : recorder->calls)
    if (c == "begin" || c == "double") presses.push_back(c);
  EXPECT_EQ(presses, (std::vector<std::string>{"begin", "double", "begin"}));
}

TEST_F(DraggableViewTest, APlatformDoubleClickOverADraggableChildGoesToTheChild) {
  // The child at (20, 30) in the view covers content points (120, 130) to (160, 170).
  auto child = std::make_shared<TDDraggableView>(gfx::Rect{20, 30, 40, 40});
  view->addSubview(child);
  auto childRecorder = std::make_shared<DragRecorder>();
  child->setDelegate(childRecorder);
  // The first press lands on the container (the window would pick the child).
  auto first = NSEvent::mouseEvent(NSEventType::LeftMouseDown, {140, 150});
  view->mouseDown(*first);
  view->mouseUp(*first);
  ns::RunLoop::main().advance(0.1);
  // A click count of 2 marks this as the platform's double click. The view hands this press and
  // the drag that follows to its draggable child under the pointer, so the child moves by 10 and
  // the container stays put.
  auto second = NSEvent::mouseEvent(NSEventType::LeftMouseDown, {140, 150}, 0, 2);
  view->mouseDown(*second);
  ns::RunLoop::main().advance(0.2);
  auto drag = NSEvent::mouseEvent(NSEventType::LeftMouseDragged, {150, 150});
  view->mouseDragged(*drag);
  view->mouseUp(*drag);
  EXPECT_EQ(child->frame(), (gfx::Rect{30, 30, 40, 40}));
  EXPECT_EQ(view->frame(), (gfx::Rect{100, 100, 100, 100}));
  // The child's delegate hears the whole press, from begin to end.
  EXPECT_EQ(childRecorder->calls.front(), "begin");
  EXPECT_EQ(childRecorder->calls.back(), "end");
}

TEST_F(DraggableViewTest, HitTestsTakeSuperviewPointsOnNestedViewsAwayFromTheOrigin) {
  auto child = std::make_shared<TDDraggableView>(gfx::Rect{20, 30, 40, 40});
  auto grandchild = std::make_shared<TDDraggableView>(gfx::Rect{0, 0, 40, 40});
  auto plain = std::make_shared<appkit::NSView>(gfx::Rect{10, 10, 20, 20});
  view->addSubview(child);
  child->addSubview(grandchild);
  grandchild->addSubview(plain);
  // (135, 145) in the content view is (15, 15) in the grandchild: the plain view's.
  EXPECT_EQ(view->draggableViewHitTest({135, 145}), grandchild);
  // (105, 105) is inside the view but on no draggable child, so the view itself is returned. (95,
  // 105) is outside it, so the result is nullptr.
  EXPECT_EQ(view->draggableViewHitTest({105, 105}), view);
  EXPECT_EQ(view->draggableViewHitTest({95, 105}), nullptr);
  // A selected child claims its handles over what lies inside it.
  child->setSelected(true);
  // (122, 132) is (2, 2) in the child, its bottom-left handle. Once selected, the child claims
  // that point even though the grandchild covers it.
  EXPECT_EQ(view->draggableViewHitTest({122, 132}), child);
  // Points inside the selected child's handles still go to the grandchild.
  EXPECT_EQ(view->draggableViewHitTest({135, 145}), grandchild);
  grandchild->hideOnHitTest = true;
  // hideOnHitTest makes the grandchild be passed over, so the point goes to its parent.
  EXPECT_EQ(view->draggableViewHitTest({135, 145}), child);
}

TEST_F(DraggableViewTest, HoverReportsTheDraggableViewUnderThePointer) {
  auto child = std::make_shared<TDDraggableView>(gfx::Rect{20, 30, 40, 40});
  view->addSubview(child);
  window->makeKeyAndOrderFront();
  view->setShouldTrackMouse(true);
  send(NSEventType::MouseMoved, {300, 300});  // the window builds its cursor rectangles once
  // Entering the view and then the child gives two hover reports; the last one names the child.
  // Moving back out gives unhover.
  send(NSEventType::MouseMoved, {130, 140});
  send(NSEventType::MouseMoved, {300, 300});
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"hover", "hover", "unhover"}));
  EXPECT_EQ(recorder->hovered, child);
  view->setShouldTrackMouse(false);
  // Turning tracking off removes every tracking area.
  EXPECT_TRUE(view->trackingAreas().empty());
}

TEST_F(DraggableViewTest, ASelectedViewShowsMoveAndCornerCursorsOnlyWhileMoving) {
  view->setSelected(true);
  // Selection alone adds no cursor rectangles.
  EXPECT_TRUE(view->cursorRects().empty());
  send(NSEventType::LeftMouseDown, {150, 150});
  // The closed-hand cursor shows as soon as the press happens.
  EXPECT_EQ(appkit::NSCursor::currentCursor(), appkit::NSCursor::closedHandCursor());
  // The cursor rectangles are read only after the run loop has run until idle.
  ns::RunLoop::main().runUntilIdle();
  const auto& rects = view->cursorRects();
  // Five rectangles: the move area inset 10 points on each side, then 10 × 10 corner squares, the
  // first of them top-left at (0, 90).
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_EQ(rects[0].rect, (gfx::Rect{10, 10, 80, 80}));
  EXPECT_EQ(rects[1].rect, (gfx::Rect{0, 90, 10, 10}));
  auto corner = std::dynamic_pointer_cast<appkit::NSImageCursor>(rects[1].cursor);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->hotSpot(), (gfx::Point{8, 8}));
  // The first two corners share one cursor object, and the third uses a different one.
  EXPECT_EQ(rects[1].cursor, rects[2].cursor);
  EXPECT_NE(rects[1].cursor, rects[3].cursor);
  send(NSEventType::LeftMouseUp, {150, 150});
  ns::RunLoop::main().runUntilIdle();
  // After the release, the rectangles are gone and the arrow cursor is back.
  EXPECT_TRUE(view->cursorRects().empty());
  EXPECT_EQ(appkit::NSCursor::currentCursor(), appkit::NSCursor::arrowCursor());
}

TEST_F(DraggableViewTest, FollowingAnotherViewsStepAndConstraintConstants) {
  view->minWidth = 95;
  // The change is added part by part: x 100 + 5, y 100 − 5, and height 100 + 10. The width 100 −
  // 10 = 90 is raised to minWidth 95 while x stays at 105.
  view->applyFrameChanges({5, -5, -10, 10});
  EXPECT_EQ(view->frame(), (gfx::Rect{105, 95, 95, 110}));

  view->bottomConstraint = std::make_shared<appkit::NSLayoutConstraint>();
  view->widthConstraint = std::make_shared<appkit::NSLayoutConstraint>();
  // With both constraints set, the origin's y goes into the bottom constant and the size's width
  // into the width constant. The frame is left as it was.
  view->updateConstraintsIfRequiredAndSetOrigin({7, 8}, {30, 40});
  EXPECT_EQ(view->bottomConstraint->constant(), 8);
  EXPECT_EQ(view->widthConstraint->constant(), 30);
  EXPECT_EQ(view->frame(), (gfx::Rect{105, 95, 95, 110}));  // constants instead of the frame
}

TEST_F(DraggableViewTest, RightClickInsideIsReported) {
  // A right-button release inside the view is enough to report right.
  send(NSEventType::RightMouseUp, {150, 150});
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"right"}));
}

}  // namespace zelto
