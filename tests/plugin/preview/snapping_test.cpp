/*
 * Tests edge snapping of draggable views: first the static sticky-value lookup against a list of
 * marks, then whole drags sent as mouse events through a window. Each drag case rebuilds the
 * fixture, presses inside the view, moves the pointer step by step and checks the unrotated frame
 * after every step. Modifier flags, an extra sibling, a rotation or a press on an edge change the
 * outcome.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/preview/draggable_view.h"

namespace zelto {

using appkit::NSEvent;
using appkit::NSEventType;

// Reach is 8 points inclusive: 108 and 92 snap to 100, 109 gets nothing, and repeated marks change
// nothing.
TEST(StickyValue, NearestWithinReachTheLowerOnATie) {
  const std::vector<double> marks{0, 0, 100, 100, 200};
  struct Case {
    double coord;
    std::optional<double> expected;
  };
  for (auto c : std::vector<Case>{{105, 100},
                                  {108, 100},
                                  {109, std::nullopt},
                                  {92, 100},
                                  {-5, 0},
                                  {150, std::nullopt},
                                  {204, 200},
                                  {100, 100}}) {
    EXPECT_EQ(TDDraggableView::stickyValueForCoord(c.coord, marks), c.expected) << c.coord;
  }
  EXPECT_EQ(TDDraggableView::stickyValueForCoord(4, {0, 8}), 0);  // a tie goes down
  EXPECT_EQ(TDDraggableView::stickyValueForCoord(4, {}), std::nullopt);
}

// A 400 × 400 container holding a 60 × 60 sibling at (40, 200): sticky x
// 0, 40, 100, 400 and y 0, 200, 260, 400.
class SnappingTest : public ::testing::Test {
 protected:
  // The view starts at (150, 100, 50, 50), so its left edge is 50 right of the sibling's right
  // edge at 100, and its edges sit at x 150 and 200 and at y 100 and 150.
  void SetUp() override {
    window = appkit::NSWindow::make({0, 0, 400, 400});
    container = std::make_shared<TDDraggableView>(gfx::Rect{0, 0, 400, 400});
    window->setContentView(container);
    sibling = std::make_shared<TDDraggableView>(gfx::Rect{40, 200, 60, 60});
    view = std::make_shared<TDDraggableView>(gfx::Rect{150, 100, 50, 50});
    container->addSubview(sibling);
    container->addSubview(view);
    ns::RunLoop::main().advance(1);
  }
  void TearDown() override { ns::RunLoop::main().reset(); }

  void send(NSEventType type, gfx::Point at, appkit::NSEventModifierFlags flags = 0) {
    window->sendEvent(*NSEvent::mouseEvent(type, at, flags));
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TDDraggableView> container, sibling, view;
};

TEST_F(SnappingTest, MovedEdgesStickToNeighboursAndLetGoWithThePointer) {
  struct Case {
    const char* name;
    std::vector<gfx::Point> steps;  // pointer moves
    std::vector<gfx::Rect> frames;  // the unrotated frame after each
    appkit::NSEventModifierFlags flags = 0;
    gfx::Point pressAt{25, 25};  // in the view
    std::optional<gfx::Rect> other;
    double rotation = 0;
  };
  // Worked numbers: a step of -45 puts the left edge at 105, which snaps to 100. A step of +195
  // puts the right edge at 395, which is pulled to 400, so x is 350. A y step of 105 leaves the
  // edges at 205 and 255, each 5 from 200 and 260, and the resulting y of 210 shows the edge at
  // 255 won. Shift keeps y at 100. Command or a rotation leaves x unsnapped at 105, and a
  // left-edge resize leaves it at 103.
  std::vector<Case> cases = {
      {"a left edge 5 right of a right edge", {{-45, 0}}, {{100, 100, 50, 50}}, 0, {25, 25}, std::nullopt, 0},
      {"8 points still reach", {{-42, 0}}, {{100, 100, 50, 50}}, 0, {25, 25}, std::nullopt, 0},
      {"9 points do not", {{-41, 0}}, {{109, 100, 50, 50}}, 0, {25, 25}, std::nullopt, 0},
      {"held for 3 more points, free 9 away",
       {{-45, 0}, {-3, 0}, {-11, 0}},
       {{100, 100, 50, 50}, {100, 100, 50, 50}, {91, 100, 50, 50}},
       0, {25, 25}, std::nullopt, 0},
      {"the container's left edge", {{-144, 0}}, {{0, 100, 50, 50}}, 0, {25, 25}, std::nullopt, 0},
      {"the container's right edge", {{195, 0}}, {{350, 100, 50, 50}}, 0, {25, 25}, std::nullopt, 0},
      {"left and right each 3 away: the left wins", {{-47, 0}}, {{100, 100, 50, 50}}, 0, {25, 25},
       gfx::Rect{156, 300, 20, 20}, 0},
      {"bottom and top each 5 away: the top wins", {{0, 105}}, {{150, 210, 50, 50}}, 0, {25, 25}, std::nullopt, 0},
      {"a bottom 4 above a mark", {{-45, 0}}, {{100, 96, 50, 50}}, 0, {25, 25}, gfx::Rect{300, 96, 20, 20}, 0},
      {"Shift locked to horizontal keeps y", {{-45, 2}}, {{100, 100, 50, 50}}, appkit::NSEventModifierFlagShift,
       {25, 25}, gfx::Rect{300, 96, 20, 20}, 0},
      {"Command at the first step", {{-45, 0}}, {{105, 100, 50, 50}}, appkit::NSEventModifierFlagCommand, {25, 25},
       std::nullopt, 0},
      {"a rotated view", {{-45, 0}}, {{105, 100, 50, 50}}, 0, {25, 25}, std::nullopt, 10},
      {"a resize from the left edge", {{-47, 0}}, {{103, 100, 97, 50}}, 0, {2, 25}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is set up again for each case so every case starts from fresh views; gtest's own
    // SetUp already ran once before the test body.
    SetUp();
    if (c.other) container->addSubview(std::make_shared<TDDraggableView>(*c.other));
    view->setFrameCenterRotation(c.rotation);
    // Converts the press point from container to window coordinates; the default press lands on
    // the view's centre, (175, 125).
    gfx::Point p = container->convertPointToView({150 + c.pressAt.x, 100 + c.pressAt.y}, nullptr);
    if (c.rotation != 0) p = {175, 125};  // the centre stays put when turning
    send(NSEventType::LeftMouseDown, p, c.flags);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      ns::RunLoop::main().advance(0.2);
      p = {p.x + c.steps[i].x, p.y + c.steps[i].y};
      send(NSEventType::LeftMouseDragged, p, c.flags);
      EXPECT_EQ(view->unrotatedFrame(), c.frames[i]) << "step " << i;
    }
    send(NSEventType::LeftMouseUp, p, c.flags);
    TearDown();
  }
}

// The sibling is moved right after the press, yet a drag to x 130 puts the left edge at 105, and
// it still snaps to 100, the sibling's right edge at press time.
TEST_F(SnappingTest, ASiblingMovedDuringTheDragAttractsWhereItWasAtThePress) {
  send(NSEventType::LeftMouseDown, {175, 125});
  sibling->setFrameOrigin({300, 300});
  ns::RunLoop::main().advance(0.2);
  send(NSEventType::LeftMouseDragged, {130, 125});
  EXPECT_EQ(view->unrotatedFrame().x, 100);
  send(NSEventType::LeftMouseUp, {130, 125});
}

}  // namespace zelto
