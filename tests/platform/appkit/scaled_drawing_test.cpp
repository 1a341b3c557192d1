// Views whose units are scaled, paths with holes and fonts by numeric
// weight: what the canvas link overlays draw with.
#include <gtest/gtest.h>

#include <memory>

#include "platform/appkit/application.h"
#include "platform/appkit/attributed_string.h"
#include "platform/appkit/bezier_path.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/window.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"

namespace {

using namespace appkit;

// Counts mouseEntered events so tracking can be checked.
class ScaledDrawingEnterCounter : public NSView {
 public:
  using NSView::NSView;
  int entered = 0;
  void mouseEntered(NSEvent&) override { ++entered; }
};

// A 400 × 400 key window whose content view holds a container of the same size; the tests scale
// the container's units.
struct ScaledDrawingWindow {
  std::shared_ptr<NSWindow> window = NSWindow::make({0, 0, 400, 400});
  std::shared_ptr<NSView> container = std::make_shared<NSView>(gfx::Rect{0, 0, 400, 400});
  ScaledDrawingWindow() {
    window->setContentView(std::make_shared<NSView>(gfx::Rect{0, 0, 400, 400}));
    window->contentView()->addSubview(container);
    window->makeKeyAndOrderFront();
  }
  // Making the window key changes shared application state, which is reset here.
  ~ScaledDrawingWindow() { NSApplication::shared().reset(); }
};

TEST(ScaledDrawing, UnitSquareScalesFramesHitTestsAndDrawingOfSubviews) {
  ScaledDrawingWindow w;
  // Halving the unit square doubles the bounds: 400 points now span 800 units.
  w.container->scaleUnitSquareToSize({0.5, 0.5});
  EXPECT_EQ(w.container->bounds(), (gfx::Rect{0, 0, 800, 800}));
  // In container units the frame {200, 400, 100, 60} is {100, 200, 50, 30} in the window.
  auto box = std::make_shared<ScaledDrawingEnterCounter>(gfx::Rect{200, 400, 100, 60});
  box->setWantsLayer(true);
  box->layer()->backgroundColor = gfx::Color::black();
  w.container->addSubview(box);
  box->addTrackingArea(
      std::make_shared<NSTrackingArea>(box->bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways, box));

  EXPECT_EQ(box->convertRectToView(box->bounds(), nullptr), (gfx::Rect{100, 200, 50, 30}));
  // x 120 lies inside the box's window span of 100 to 150, and x 160 lies past it, so that point
  // hits the container.
  EXPECT_EQ(w.window->contentView()->hitTest({120, 210}), box);
  EXPECT_EQ(w.window->contentView()->hitTest({160, 210}), w.container);
  // The tracking area covers the box's bounds: (160, 210) is outside and fires nothing, (145, 225)
  // is inside and fires once.
  w.window->sendEvent(*NSEvent::mouseEvent(NSEventType::MouseMoved, {160, 210}));
  EXPECT_EQ(box->entered, 0);
  w.window->sendEvent(*NSEvent::mouseEvent(NSEventType::MouseMoved, {145, 225}));
  EXPECT_EQ(box->entered, 1);

  // Bitmap rows count from the top, so window y 210 is row 400 - 210.
  auto bitmap = w.window->contentView()->renderToBitmap();
  EXPECT_EQ(bitmap.pixel(120, 400 - 210).alpha, 1);
  EXPECT_EQ(bitmap.pixel(160, 400 - 210).alpha, 0);

  // Relative to the present units: undoing and zooming again compose.
  w.container->scaleUnitSquareToSize({2, 2});
  // {2, 2} restores the original units, then {4, 1} gives bounds of 100 by 400, and the box's
  // frame becomes x 800, y 400, width 400 and height 60 in the window.
  w.container->scaleUnitSquareToSize({4, 1});
  EXPECT_EQ(w.container->bounds(), (gfx::Rect{0, 0, 100, 400}));
  EXPECT_EQ(box->convertRectToView(box->bounds(), nullptr), (gfx::Rect{800, 400, 400, 60}));
  w.container->scaleUnitSquareToSize({0, 1});  // ignored
  // A zero factor changes nothing, so the scale stays at the {4, 1} just set.
  EXPECT_EQ(w.container->unitScale(), (gfx::Size{4, 1}));
}

TEST(ScaledDrawing, ReversedPathAppendedCutsAHole) {
  struct Case {
    const char* name;
    bool reverse;
    double innerAlpha;
  };
  for (const Case& c : {Case{"reversed", true, 0}, Case{"same way round", false, 1}}) {
    SCOPED_TRACE(c.name);
    gfx::Bitmap bitmap = gfx::Bitmap::withPointSize({40, 40}, 1);
    gfx::Context context(bitmap);
    context.setFillColor(gfx::Color::black());
    NSBezierPath outer = NSBezierPath::bezierPathWithRect({0, 0, 40, 40});
    NSBezierPath inner = NSBezierPath::bezierPathWithRoundedRect({10, 10, 20, 20}, 4, 4);
    // Under nonzero winding a reversed inner path cancels the outer one and leaves a hole; drawn
    // the same way round, it stays filled.
    outer.appendBezierPath(c.reverse ? inner.bezierPathByReversingPath() : inner);
    outer.fill(context);
    EXPECT_EQ(bitmap.pixel(5, 5).alpha, 1);
    EXPECT_EQ(bitmap.pixel(20, 20).alpha, c.innerAlpha);
  }
}

TEST(ScaledDrawing, ReversingTwiceGivesThePathBack) {
  NSBezierPath path = NSBezierPath::bezierPathWithRoundedRect({1, 2, 30, 20}, 3, 5);
  path.appendBezierPath(NSBezierPath::bezierPathWithOvalInRect({0, 0, 8, 8}));
  path.moveToPoint({0, 0});
  path.lineToPoint({5, 5});  // open
  NSBezierPath reversed = path.bezierPathByReversingPath();
  // One reversal changes the elements; reversing again gives back the exact original list.
  EXPECT_NE(reversed.elements(), path.elements());
  EXPECT_EQ(reversed.bezierPathByReversingPath().elements(), path.elements());
  // The open subpath's start (0, 0) becomes the end of the reversed path.
  EXPECT_EQ(reversed.elements().back().kind, NSBezierPath::ElementKind::Line);
  EXPECT_EQ(reversed.elements().back().points[0], (gfx::Point{0, 0}));
}

TEST(ScaledDrawing, NewPathsTakeTheDefaultLineWidthOfTheirMoment) {
  NSBezierPath before;
  // Paths take the default width when they are created, so `before` keeps 1.
  NSBezierPath::setDefaultLineWidth(2);
  NSBezierPath after;
  // Restores the default so paths in later tests are not affected.
  NSBezierPath::setDefaultLineWidth(1);
  EXPECT_EQ(before.lineWidth(), 1);
  EXPECT_EQ(after.lineWidth(), 2);
}

TEST(ScaledDrawing, SystemFontByNumericWeightTakesTheNearestWeight) {
  using W = NSFont::Weight;
  struct Case {
    double weight;
    W expected;
  };
  // Each weight should pick the same font as the named weight it is nearest to.
  for (const Case& c : {Case{0.3, W::Semibold}, Case{0, W::Regular}, Case{0.23, W::Medium}, Case{0.4, W::Bold},
                        Case{0.62, W::Bold}, Case{-0.8, W::Light}, Case{0.1, W::Regular}}) {
    SCOPED_TRACE(c.weight);
    NSFont font = NSFont::systemFontOfSize(20, c.weight);
    EXPECT_EQ(font, NSFont::systemFontOfSize(20, c.expected));
  }
}

}  // namespace
