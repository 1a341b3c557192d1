// The easing-curve editor: set-up, placing the handles, dragging them, the
// end of a gesture, the disabled state and the drawing.
#include "plugin/timeline/bezier_curve_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap.h"
#include "plugin/foundation/colour_utils.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {
namespace {

// Keeps every (p1, p2) pair the move callback reports and counts ended gestures.
class BezierCurveViewRecorder : public TPBezierCurveViewDelegate {
 public:
  std::vector<std::pair<gfx::Point, gfx::Point>> moves;
  int ends = 0;
  void bezierCurveViewDidUpdatePoint1(TPBezierCurveView&, gfx::Point point1, gfx::Point point2) override {
    moves.emplace_back(point1, point2);
  }
  void bezierCurveViewDidEndDragging(TPBezierCurveView&) override { ++ends; }
};

// A delegate whose class answers only the end of a gesture.
class BezierCurveViewEndOnlyDelegate : public rt::Object, public TPBezierCurveViewDelegate {
  RT_CLASS(BezierCurveViewEndOnlyDelegate)
 public:
  int moves = 0, ends = 0;
  void bezierCurveViewDidUpdatePoint1(TPBezierCurveView&, gfx::Point, gfx::Point) override { ++moves; }
  void bezierCurveViewDidEndDragging(TPBezierCurveView&) override { ++ends; }
};

}  // namespace

// Registers only the end-of-gesture selector for this class. The class overrides the move callback
// too, but the test below expects that callback never to run, so the view goes by what the class
// registers.
RT_DEFINE_CLASS(BezierCurveViewEndOnlyDelegate, rt::Object, "bezierCurveViewDidEndDragging:")

namespace {

// A 200 × 100 editor at (100, 100) of a window's content.
class BezierCurveViewTest : public ::testing::Test {
 protected:
  // The size of the editor; handle positions below are p scaled by W across and by H upwards.
  static constexpr double W = 200, H = 100;

  void SetUp() override {
    resetPluginStateForTesting();
    window = appkit::NSWindow::make({0, 0, 600, 400});
    auto content = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 600, 400});
    window->setContentView(content);
    window->makeKeyAndOrderFront();
    // The editor sits at (100, 100) in content that covers the window from the origin, which is
    // why send adds 100 to each coordinate.
    curve = TPBezierCurveView::create({100, 100, W, H});
    content->addSubview(curve);
    recorder = std::make_shared<BezierCurveViewRecorder>();
    curve->setDelegate(recorder);
  }
  // Drags advance the main run loop's clock, so it is reset for the next test.
  void TearDown() override { ns::RunLoop::main().reset(); }

  static gfx::Point centre(const appkit::NSView& handle) {
    gfx::Rect f = handle.frame();
    return {f.x + f.width / 2, f.y + f.height / 2};
  }
  // Takes a point in the editor's own coordinates and turns it into a window event.
  void send(appkit::NSEventType type, gfx::Point inCurve) {
    window->sendEvent(*appkit::NSEvent::mouseEvent(type, {inCurve.x + 100, inCurve.y + 100}));
  }
  // Presses at `from`, drags by steps to each point, releases at the last.
  void drag(gfx::Point from, const std::vector<gfx::Point>& to) {
    send(appkit::NSEventType::LeftMouseDown, from);
    ns::RunLoop::main().advance(0.2);  // past the press's dead zone
    for (gfx::Point p : to) send(appkit::NSEventType::LeftMouseDragged, p);
    // With no drag points the release is at the press, as in a plain click.
    send(appkit::NSEventType::LeftMouseUp, to.empty() ? from : to.back());
  }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TPBezierCurveView> curve;
  std::shared_ptr<BezierCurveViewRecorder> recorder;
};

TEST_F(BezierCurveViewTest, SetUpCentresTheHandlesOnTheCornersAndBoxesTheCurve) {
  // A new editor is not enabled, yet its alpha stays 1 and its handles are draggable; only
  // setEnabled(false) dims it and locks them.
  EXPECT_FALSE(curve->enabled());
  EXPECT_DOUBLE_EQ(curve->alphaValue(), 1);
  EXPECT_EQ(curve->p1(), (gfx::Point{0, 0}));
  EXPECT_EQ(curve->p2(), (gfx::Point{0, 0}));
  EXPECT_DOUBLE_EQ(tnBorderWidth(*curve), 1);
  EXPECT_EQ(tdBackgroundColor(*curve)->CGColor(), TPUITheme::sharedInstance()->panelSelectedTab()->CGColor());
  ASSERT_EQ(curve->subviews().size(), 2u);
  EXPECT_EQ(curve->subviews()[0], curve->point1View());
  EXPECT_EQ(curve->subviews()[1], curve->point2View());
  // Each handle is 50 × 50 and centred on a corner: point 1 on (0, 0) and point 2 on (W, H).
  EXPECT_EQ(curve->point1View()->frame(), gfx::Rect(-25, -25, 50, 50));
  EXPECT_EQ(curve->point2View()->frame(), gfx::Rect(W - 25, H - 25, 50, 50));
  auto handleImage = tdImageNamed(TPBezierCurveView::kHandleImageName);
  for (const auto& handle : {curve->point1View(), curve->point2View()}) {
    // The curve itself is each handle's drag delegate, so handle moves come back to it to be
    // turned into points.
    EXPECT_EQ(handle->delegate().get(), static_cast<TDDraggableViewDelegate*>(curve.get()));
    EXPECT_FALSE(handle->isResizable());
    EXPECT_TRUE(handle->draggable());
    ASSERT_EQ(handle->subviews().size(), 1u);
    auto image = std::dynamic_pointer_cast<appkit::NSImageView>(handle->subviews()[0]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frame(), handle->bounds());
    EXPECT_EQ(image->imageScaling(), appkit::NSImageScaling::None);
    // Until the bundle has the image the handle shows nothing.
    EXPECT_EQ(image->image() != nullptr, handleImage != nullptr);
  }
}

TEST_F(BezierCurveViewTest, SettingThePointsPlacesTheHandlesTwoPointsInsideTheBox) {
  struct Case {
    gfx::Point p1, p2, centre1, centre2;
  };
  // Handle centres are (x × W, y × H), kept 2 points inside the box. For example, (0, 0) goes to
  // (2, 2), (0.75, 1.2) to (150, 120) and then (150, 98), and (0.42, -0.5) to (84, -50) and then
  // (84, 2). Likewise (0.995, 0.5) goes to (199, 50) and then (198, 50).
  for (const auto& c : std::vector<Case>{
           {{0, 0}, {1, 1}, {2, 2}, {W - 2, H - 2}},
           {{0.25, 0.1}, {0.75, 1.2}, {50, 10}, {150, H - 2}},
           {{0.42, -0.5}, {0.995, 0.5}, {84, 2}, {W - 2, 50}},
       }) {
    curve->setCubicBezierPoint1(c.p1, c.p2);
    EXPECT_EQ(curve->p1(), c.p1);
    EXPECT_EQ(curve->p2(), c.p2);
    EXPECT_EQ(centre(*curve->point1View()), c.centre1);
    EXPECT_EQ(centre(*curve->point2View()), c.centre2);
  }
  // Setting the points in code tells the delegate nothing.
  EXPECT_TRUE(recorder->moves.empty());
  EXPECT_EQ(recorder->ends, 0);
}

TEST_F(BezierCurveViewTest, DraggingKeepsTheHandleInsideHorizontallyAndReportsEveryMove) {
  struct Case {
    const char* name;
    gfx::Point to;
    gfx::Point p2;
  };
  // Handle 2 starts at (0.8, 0.8). A drag to x 260 is 1.3 widths and is held at 1, and one to x
  // -40 is held at 0. The y value, for example 60 of 100, becomes 0.6 unchanged.
  for (const auto& c : std::vector<Case>{{"past the right edge", {260, 60}, {1, 0.6}},
                                         {"past the left edge", {-40, 30}, {0, 0.3}},
                                         {"inside", {50, 80}, {0.25, 0.8}}}) {
    curve->setCubicBezierPoint1({0.2, 0.2}, {0.8, 0.8});
    recorder->moves.clear();
    recorder->ends = 0;
    // Handle 2's centre is at (160, 80); the press lands on it.
    drag({160, 80}, {{170, 75}, c.to});
    ASSERT_FALSE(recorder->moves.empty()) << c.name;
    // The last report carries the final held value, with point 1 reported unchanged beside it.
    EXPECT_EQ(recorder->moves.back().second, c.p2) << c.name;
    EXPECT_EQ(recorder->moves.back().first, (gfx::Point{0.2, 0.2})) << c.name;
    EXPECT_EQ(curve->p2(), c.p2) << c.name;
    EXPECT_EQ(recorder->ends, 1) << c.name;
  }
}

TEST_F(BezierCurveViewTest, AnOvershootKeepsItsValueWhileTheHandleReturnsInsideOnRelease) {
  // Handle 1 starts at (0.25 × 200, 0.5 × 100) = (50, 50), where the press lands.
  curve->setCubicBezierPoint1({0.25, 0.5}, {1, 1});
  send(appkit::NSEventType::LeftMouseDown, {50, 50});
  ns::RunLoop::main().advance(0.2);
  send(appkit::NSEventType::LeftMouseDragged, {50, 150.127});
  // While dragging the handle follows upwards, its centre on hundredths.
  EXPECT_NEAR(centre(*curve->point1View()).y, 150.13, 1e-4);
  EXPECT_NEAR(curve->p1().y, 1.50127, 1e-6) << "the value is the unrounded position";
  EXPECT_EQ(recorder->ends, 0);
  send(appkit::NSEventType::LeftMouseUp, {50, 150.127});
  // Only the release ends the gesture.
  EXPECT_EQ(recorder->ends, 1);
  EXPECT_GT(curve->p1().y, 1);
  // 98 is H − 2, the same inside bound used when points are set in code.
  EXPECT_EQ(centre(*curve->point1View()), (gfx::Point{50, H - 2}));
  // The drawn curve still overshoots: its control line runs above the box.
  EXPECT_GT(curve->p1().y * H, H);
}

TEST_F(BezierCurveViewTest, AClickOnAHandleOnlyEndsTheGesture) {
  // Handle 1's centre is at 0.333 × 200 = 66.6 across and 0.25 × 100 = 25 up. With no dragged
  // event between press and release, the points and frames stay as they were.
  curve->setCubicBezierPoint1({0.333, 0.25}, {0.75, 0.75});
  gfx::Rect before1 = curve->point1View()->frame(), before2 = curve->point2View()->frame();
  send(appkit::NSEventType::LeftMouseDown, {66.6, 25});
  send(appkit::NSEventType::LeftMouseUp, {66.6, 25});
  EXPECT_TRUE(recorder->moves.empty());
  EXPECT_EQ(recorder->ends, 1);
  EXPECT_EQ(curve->p1(), (gfx::Point{0.333, 0.25}));
  EXPECT_EQ(curve->point1View()->frame(), before1);
  EXPECT_EQ(curve->point2View()->frame(), before2);
}

TEST_F(BezierCurveViewTest, ADelegateWithoutTheMoveCallbackStillSeesThePointsAndTheEnd) {
  auto endOnly = std::make_shared<BezierCurveViewEndOnlyDelegate>();
  curve->setDelegate(endOnly);
  curve->setCubicBezierPoint1({0.5, 0.5}, {1, 1});
  // Handle 1 starts at (100, 50), and ending at (150, 70) gives p1 = (150 / 200, 70 / 100) =
  // (0.75, 0.7), which is set even though the delegate was never told.
  drag({100, 50}, {{110, 60}, {150, 70}});
  EXPECT_EQ(endOnly->moves, 0);
  EXPECT_EQ(endOnly->ends, 1);
  EXPECT_EQ(curve->p1(), (gfx::Point{0.75, 0.7}));
}

TEST_F(BezierCurveViewTest, DisabledItIsDimmedFixedAndShowsEaseInOutWithoutTellingTheDelegate) {
  curve->setEnabled(true);
  curve->setCubicBezierPoint1({0, 0}, {1, 1});
  // Disabling replaces the points with (0.42, 0) and (0.58, 1), dims the view to half alpha and
  // stops the handles dragging, all without a delegate call.
  curve->setEnabled(false);
  EXPECT_FALSE(curve->enabled());
  EXPECT_DOUBLE_EQ(curve->alphaValue(), 0.5);
  EXPECT_EQ(curve->p1(), (gfx::Point{0.42, 0}));
  EXPECT_EQ(curve->p2(), (gfx::Point{0.58, 1}));
  EXPECT_FALSE(curve->point1View()->draggable());
  EXPECT_FALSE(curve->point2View()->draggable());
  EXPECT_TRUE(recorder->moves.empty());
  EXPECT_EQ(recorder->ends, 0);
  gfx::Rect before = curve->point1View()->frame();
  // (84, 2) is handle 1's centre after the reset: 0.42 × 200 across, and 0 held at 2 up.
  drag({84, 2}, {{120, 40}});
  EXPECT_TRUE(recorder->moves.empty());
  EXPECT_EQ(curve->point1View()->frame(), before);
  EXPECT_EQ(curve->p1(), (gfx::Point{0.42, 0}));

  // Re-enabling restores alpha and dragging but keeps the ease-in-out points.
  curve->setEnabled(true);
  EXPECT_DOUBLE_EQ(curve->alphaValue(), 1);
  EXPECT_TRUE(curve->point1View()->draggable());
  EXPECT_EQ(curve->p1(), (gfx::Point{0.42, 0})) << "enabling keeps the points";
}

TEST_F(BezierCurveViewTest, DrawsTheCrossTheControlLinesTheDotsAndTheCurve) {
  // A straight curve along the diagonal, its control points on it.
  curve->setCubicBezierPoint1({0.25, 0.25}, {0.75, 0.75});
  // Detached and with hidden handles, the bitmap shows only the editor's own drawing.
  curve->removeFromSuperview();
  for (const auto& handle : {curve->point1View(), curve->point2View()}) handle->setHidden(true);
  gfx::Bitmap pixels = curve->renderToBitmap();
  auto near = [](gfx::Color a, gfx::Color b) {
    return std::abs(a.red - b.red) < 0.08 && std::abs(a.green - b.green) < 0.08 && std::abs(a.blue - b.blue) < 0.08;
  };
  // (30, 80) lies away from the diagonal, the cross and the dots, so it shows plain background.
  gfx::Color background = pixels.pixel(30, 80);
  EXPECT_TRUE(near(background, TPUITheme::sharedInstance()->panelSelectedTab()->CGColor()));
  // Rows run top-down: point (x, y) is pixel (x, H - y).
  gfx::Color middle = pixels.pixel(100, 50);
  // Pixel (100, 50) is point (100, 50), the diagonal's midpoint.
  EXPECT_GT(middle.blue, middle.red + 0.3) << "the curve crosses the middle";
  // The first control point (0.25, 0.25) is at (50, 25), which is pixel row 75. Row 72 is 3 points
  // above it, on the white dot but off the curve.
  EXPECT_TRUE(near(pixels.pixel(50, 72), gfx::Color::white()))
      << "the dot on the first control point, beside the curve";
  gfx::Color onDot = pixels.pixel(50, 75);
  EXPECT_GT(onDot.blue, onDot.red + 0.2) << "the curve is drawn over the dot";
  // The light cross is faint on the light box: any change counts.
  auto differs = [&](int x, int y) { return std::abs(pixels.pixel(x, y).red - background.red) > 0.005; };
  // Either of two neighbouring pixels may carry the faint line, so both are tried.
  EXPECT_TRUE(differs(160, 49) || differs(160, 50)) << "the horizontal cross line at y 50";
  EXPECT_TRUE(differs(100, 10) || differs(99, 10))
      << "the vertical cross line at x 100";
}

}  // namespace
}  // namespace zelto
