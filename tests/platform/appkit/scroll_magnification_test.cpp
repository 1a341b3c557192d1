/*
 * Tests NSScrollView magnification on a Canvas: a 400 × 300 scroll view filling its window,
 * holding a 1000 × 1000 document and limited to zooms between 0.1 and 8. The clip view's bounds
 * are the frame size divided by the zoom, placed so the given centre keeps its place, while the
 * scroll view's content size stays the frame. The tests also check fitting a rect, converting
 * window points into the zoomed document both ways, hit testing through the clip view, flipped
 * documents, and the pixels drawn at half zoom.
 */
#include <gtest/gtest.h>

#include "platform/appkit/color.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/bitmap.h"

namespace {

using namespace appkit;

struct Canvas {
  std::shared_ptr<NSWindow> window = NSWindow::make({0, 0, 400, 300});
  std::shared_ptr<NSScrollView> scroll = std::make_shared<NSScrollView>(gfx::Rect{0, 0, 400, 300});
  std::shared_ptr<NSView> document = std::make_shared<NSView>(gfx::Rect{0, 0, 1000, 1000});
  Canvas() {
    window->setContentView(scroll);
    scroll->minMagnification = 0.1;
    scroll->maxMagnification = 8;
    scroll->setDocumentView(document);
  }
  // Adds a layer-backed box of a solid colour to the document, so both hit tests and pixels can
  // find it.
  std::shared_ptr<NSView> addBox(const gfx::Rect& frame, gfx::Color color) {
    auto box = std::make_shared<NSView>(frame);
    box->setWantsLayer(true);
    box->layer()->backgroundColor = color;
    document->addSubview(box);
    return box;
  }
};

TEST(ScrollMagnification, ClipBoundsAreTheFrameOverTheZoomAboutTheCentre) {
  struct Case {
    double zoom;
    gfx::Point centre;
    gfx::Rect bounds;
  };
  // From origin 0 the new origin is centre − centre / zoom: at 2× about (100, 100) that is 50, and
  // at 4× about (200, 150) it is (150, 112.5), with sizes 400 / zoom by 300 / zoom.
  for (auto c : {Case{2, {100, 100}, {50, 50, 200, 150}}, Case{0.5, {0, 0}, {0, 0, 800, 600}},
                 Case{4, {200, 150}, {150, 112.5, 100, 75}}, Case{1, {300, 300}, {0, 0, 400, 300}}}) {
    Canvas canvas;
    canvas.scroll->contentView()->setBoundsOrigin({0, 0});
    canvas.scroll->setMagnification(c.zoom, c.centre);
    EXPECT_EQ(canvas.scroll->contentView()->bounds(), c.bounds) << c.zoom;
    EXPECT_EQ(canvas.scroll->documentVisibleRect(), c.bounds) << c.zoom;
    EXPECT_EQ(canvas.scroll->contentSize(), (gfx::Size{400, 300})) << c.zoom;  // the frame stays
  }
}

TEST(ScrollMagnification, FittingARectShowsAllOfItCentred) {
  Canvas canvas;
  canvas.scroll->magnifyToFitRect({100, 100, 800, 300});
  // 0.5 is the smaller of 400 / 800 and 300 / 300, so the whole rect fits.
  EXPECT_DOUBLE_EQ(canvas.scroll->magnification(), 0.5);
  EXPECT_EQ(canvas.scroll->documentVisibleRect(), (gfx::Rect{100, 0, 800, 600}));
}

TEST(ScrollMagnification, WindowPointsReachTheViewDrawnThere) {
  struct Case {
    bool flipped;
    gfx::Point inWindow;
    gfx::Point inDocument;
    int box;  // 0: the document itself
  };
  // At 2× from (100, 100) a box 60 points right of another is 120 points right on screen.
  for (auto c : {Case{false, {50, 50}, {125, 125}, 1}, Case{false, {170, 50}, {185, 125}, 2},
                 Case{false, {110, 50}, {155, 125}, 0}, Case{true, {50, 250}, {125, 125}, 1},
                 Case{true, {170, 250}, {185, 125}, 2}}) {
    Canvas canvas;
    canvas.document->setFlipped(c.flipped);
    std::shared_ptr<NSView> boxes[] = {canvas.document, canvas.addBox({100, 100, 50, 50}, {1, 0, 0, 1}),
                                       canvas.addBox({160, 100, 50, 50}, {0, 0, 1, 1})};
    canvas.scroll->setMagnification(2);
    canvas.scroll->contentView()->setBoundsOrigin({100, 100});
    // With the bounds origin at 100 and 2×, window x 50 maps to 100 + 50 / 2 = 125; the same sum
    // gives y when flipped, from the top (300 − 250 = 50).
    EXPECT_EQ(canvas.document->convertPoint(c.inWindow, nullptr), c.inDocument) << c.inWindow.x;
    EXPECT_EQ(canvas.document->convertPointToView(c.inDocument, nullptr), c.inWindow) << c.inWindow.x;
    // 125 falls in box 1 (100 to 150), 185 in box 2 (160 to 210), and 155 in the gap, which hits
    // the document.
    EXPECT_EQ(canvas.window->contentView()->hitTest(c.inWindow), boxes[c.box]) << c.inWindow.x;
  }
}

TEST(ScrollMagnification, HalfZoomDrawsTheDocumentHalfSize) {
  Canvas canvas;
  canvas.scroll->setBackgroundColor(NSColor::whiteColor());
  canvas.addBox({0, 0, 200, 200}, {1, 0, 0, 1});
  // At half zoom the 200-point red box covers 100 × 100 pixels at the bottom-left.
  canvas.scroll->setMagnification(0.5);
  canvas.scroll->contentView()->setBoundsOrigin({0, 0});
  gfx::Bitmap pixels = canvas.window->snapshot();
  struct Probe {
    int x, y;  // pixels from the top-left; the document's origin is the bottom-left
    bool red;
  } probes[] = {{5, 295, true}, {95, 205, true}, {105, 295, false}, {5, 195, false}, {150, 150, false}};
  for (auto p : probes) {
    auto c = pixels.pixel(p.x, p.y);
    EXPECT_EQ(c.red > 0.9 && c.green < 0.1, p.red) << p.x << "," << p.y;
  }
}

}  // namespace
