// The easing-curve editor: stored points, handle drags and the disabled look.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/timeline/bezier_curve_view.h"

namespace zelto {
namespace {

class BezierCurveRecorder : public TPBezierCurveViewDelegate {
 public:
  std::vector<std::pair<gfx::Point, gfx::Point>> moves;
  int ends = 0;
  void bezierCurveViewDidUpdatePoint1(TPBezierCurveView&, gfx::Point point1, gfx::Point point2) override {
    moves.emplace_back(point1, point2);
  }
  void bezierCurveViewDidEndDragging(TPBezierCurveView&) override { ++ends; }
};

// A 200 × 100 editor at (100, 100) of a window's content.
class BezierCurveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPluginStateForTesting();
    window = appkit::NSWindow::make({0, 0, 600, 400});
    auto content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 600, 400});
    window->setContentView(content);
    window->makeKeyAndOrderFront();
    curve = std::make_shared<TPBezierCurveView>(gfx::Rect{100, 100, 200, 100});
    content->addSubview(curve);
    recorder = std::make_shared<BezierCurveRecorder>();
    curve->delegate = recorder;
  }
  void TearDown() override { ns::RunLoop::main().reset(); }

  static gfx::Point centre(const appkit::NSView& handle) {
    gfx::Rect f = handle.frame();
    return {f.x + f.width / 2, f.y + f.height / 2};
  }
  void send(appkit::NSEventType type, gfx::Point inCurve) {
    window->sendEvent(*appkit::NSEvent::mouseEvent(type, {inCurve.x + 100, inCurve.y + 100}));
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TPBezierCurveView> curve;
  std::shared_ptr<BezierCurveRecorder> recorder;
};

TEST_F(BezierCurveViewTest, StoredPointsPlaceTheHandles) {
  curve->setCubicBezierPoint1({0.25, 0.1}, {0.75, 1.2});
  EXPECT_EQ(curve->p1(), (gfx::Point{0.25, 0.1}));
  EXPECT_EQ(curve->p2(), (gfx::Point{0.75, 1.2}));
  EXPECT_EQ(centre(*curve->handle1()), (gfx::Point{50, 10}));
  EXPECT_EQ(centre(*curve->handle2()), (gfx::Point{150, 120}));
}

TEST_F(BezierCurveViewTest, ADragReportsEveryMoveThenPutsTheHandlesBack) {
  curve->setCubicBezierPoint1({0.25, 0.1}, {0.75, 0.9});
  send(appkit::NSEventType::LeftMouseDown, {50, 10});
  send(appkit::NSEventType::LeftMouseDragged, {100, 20});
  send(appkit::NSEventType::LeftMouseDragged, {250, 150});
  ASSERT_EQ(recorder->moves.size(), 2u);
  EXPECT_EQ(recorder->moves[0].first, (gfx::Point{0.5, 0.2}));
  EXPECT_EQ(recorder->moves[1].first, (gfx::Point{1, 1.5})) << "x is clamped, y is not";
  EXPECT_EQ(recorder->moves[1].second, (gfx::Point{0.75, 0.9}));
  EXPECT_EQ(centre(*curve->handle1()), (gfx::Point{200, 150}));
  EXPECT_EQ(recorder->ends, 0);
  send(appkit::NSEventType::LeftMouseUp, {250, 150});
  EXPECT_EQ(recorder->ends, 1);
  EXPECT_EQ(curve->p1(), (gfx::Point{0.25, 0.1}));
  EXPECT_EQ(centre(*curve->handle1()), (gfx::Point{50, 10}));

  // A press that does not move, or lands on no handle, is no drag.
  send(appkit::NSEventType::LeftMouseDown, {150, 90});
  send(appkit::NSEventType::LeftMouseUp, {150, 90});
  send(appkit::NSEventType::LeftMouseDown, {100, 50});
  send(appkit::NSEventType::LeftMouseDragged, {120, 60});
  send(appkit::NSEventType::LeftMouseUp, {120, 60});
  EXPECT_EQ(recorder->moves.size(), 2u);
  EXPECT_EQ(recorder->ends, 1);
}

TEST_F(BezierCurveViewTest, DisabledItIsDimmedShowsEaseInOutAndHoldsStill) {
  curve->setCubicBezierPoint1({0, 0}, {1, 1});
  curve->setEnabled(false);
  EXPECT_DOUBLE_EQ(curve->alphaValue(), 0.5);
  EXPECT_EQ(curve->p1(), (gfx::Point{0.42, 0}));
  EXPECT_EQ(curve->p2(), (gfx::Point{0.58, 1}));
  send(appkit::NSEventType::LeftMouseDown, {84, 0});
  send(appkit::NSEventType::LeftMouseDragged, {120, 40});
  send(appkit::NSEventType::LeftMouseUp, {120, 40});
  EXPECT_TRUE(recorder->moves.empty());
  EXPECT_EQ(recorder->ends, 0);
  curve->setEnabled(true);
  EXPECT_DOUBLE_EQ(curve->alphaValue(), 1);
  curve->setAlphaValue(0.6);
  EXPECT_DOUBLE_EQ(curve->alphaValue(), 0.6);
}

TEST_F(BezierCurveViewTest, TheCurveIsDrawn) {
  curve->setCubicBezierPoint1({0, 0}, {1, 1});
  gfx::Bitmap pixels = curve->renderToBitmap();
  gfx::Color middle = pixels.pixel(100, 50);
  EXPECT_GT(middle.alpha, 0.5);
  EXPECT_GT(middle.blue, middle.red) << "the curve's colour crosses the middle";
  EXPECT_LT(pixels.pixel(60, 15).alpha, 0.1) << "away from the curve and its guides nothing is drawn";
}

}  // namespace
}  // namespace zelto
