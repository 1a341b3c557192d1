// Rotated, mirrored and masked views: where their pixels land, and points
// and rectangles converted through a rotated ancestor.
#include <gtest/gtest.h>

#include <numbers>

#include "../graphics/pixels.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/shape_layer.h"
#include "platform/appkit/view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"

namespace view_transforms_test {

using namespace appkit;
using gfx::testing::kClear;
using gfx::testing::kRed;

// Fills the lower-left quarter of its bounds (y up) red.
class Quarter : public NSView {
 public:
  using NSView::NSView;
  void drawRect(gfx::Context& context, const gfx::Rect&) override {
    context.setFillColor(kRed);
    context.fillRect({0, 0, bounds().width / 2, bounds().height / 2});
  }
};

std::shared_ptr<NSView> filled(gfx::Rect frame) {
  auto v = std::make_shared<NSView>(frame);
  v->setWantsLayer(true);
  v->layer()->backgroundColor = kRed;
  return v;
}

struct Probe {
  int x, y;  // pixels from the top-left
  gfx::Color color;
};

void expectPixels(const gfx::Bitmap& pixels, std::initializer_list<Probe> probes) {
  for (const auto& p : probes) EXPECT_TRUE(gfx::testing::near(pixels.pixel(p.x, p.y), p.color)) << "at " << p.x << ", " << p.y;
}

TEST(ViewTransforms, AFrameRotationTurnsThePixelsAboutTheCentre) {
  auto canvas = std::make_shared<NSView>(gfx::Rect{0, 0, 100, 100});
  auto bar = filled({20, 40, 60, 20});
  canvas->addSubview(bar);
  expectPixels(canvas->renderToBitmap(), {{25, 50, kRed}, {50, 25, kClear}});
  bar->setFrameCenterRotation(90);
  expectPixels(canvas->renderToBitmap(), {{25, 50, kClear}, {50, 25, kRed}, {50, 75, kRed}, {75, 50, kClear}});
}

TEST(ViewTransforms, LayerRotationsAboutXAndYMirrorTheView) {
  struct Case {
    const char* name;
    double aboutX, aboutY;  // degrees
    std::initializer_list<Probe> probes;  // the view's quarter is 20 × 20 in a 40 × 40 view
  };
  const Case cases[] = {
      {"upright", 0, 0, {{10, 30, kRed}, {10, 10, kClear}, {30, 30, kClear}}},
      {"about x: upside down", 180, 0, {{10, 10, kRed}, {10, 30, kClear}}},
      {"about y: left for right", 0, 180, {{30, 30, kRed}, {10, 30, kClear}}},
      {"about both", 180, 180, {{30, 10, kRed}, {10, 30, kClear}}},
      {"edge-on shows nothing", 90, 0, {{10, 30, kClear}, {10, 20, kClear}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto canvas = std::make_shared<NSView>(gfx::Rect{0, 0, 40, 40});
    auto view = std::make_shared<Quarter>(gfx::Rect{0, 0, 40, 40});
    view->setWantsLayer(true);
    view->layer()->setValueForKeyPath(c.aboutX * std::numbers::pi / 180, "transform.rotation.x");
    view->layer()->setValueForKeyPath(c.aboutY * std::numbers::pi / 180, "transform.rotation.y");
    canvas->addSubview(view);
    expectPixels(canvas->renderToBitmap(), c.probes);
  }
}

TEST(ViewTransforms, AShapeLayerMaskKeepsWhatItsPathCovers) {
  auto canvas = std::make_shared<NSView>(gfx::Rect{0, 0, 40, 40});
  auto view = filled({0, 0, 40, 40});
  canvas->addSubview(view);
  // Corners of radius 20: a circle.
  auto mask = std::make_shared<CAShapeLayer>();
  mask->path.moveTo({20, 0});
  mask->path.addArcToPoint({40, 0}, {40, 20}, 20);
  mask->path.addArcToPoint({40, 40}, {20, 40}, 20);
  mask->path.addArcToPoint({0, 40}, {0, 20}, 20);
  mask->path.addArcToPoint({0, 0}, {20, 0}, 20);
  mask->path.closeSubpath();
  view->layer()->mask = mask;
  gfx::Bitmap pixels = canvas->renderToBitmap();
  expectPixels(pixels, {{20, 20, kRed}, {2, 2, kClear}, {37, 37, kClear}, {20, 1, kRed}, {1, 20, kRed}});
  view->layer()->mask.reset();
  expectPixels(canvas->renderToBitmap(), {{2, 2, kRed}});
}

TEST(ViewTransforms, ConversionAndHitTestingGoThroughARotatedAncestor) {
  auto root = std::make_shared<NSView>(gfx::Rect{0, 0, 400, 400});
  auto turned = std::make_shared<NSView>(gfx::Rect{100, 100, 100, 50});
  auto inner = std::make_shared<NSView>(gfx::Rect{0, 0, 10, 10});
  root->addSubview(turned);
  turned->addSubview(inner);
  turned->setFrameCenterRotation(90);

  gfx::Point out = inner->convertPointToView({5, 5}, root.get());
  EXPECT_NEAR(out.x, 170, 1e-9);
  EXPECT_NEAR(out.y, 80, 1e-9);
  gfx::Point back = inner->convertPoint({170, 80}, root.get());
  EXPECT_NEAR(back.x, 5, 1e-9);
  EXPECT_NEAR(back.y, 5, 1e-9);
  gfx::Rect box = inner->convertRectToView({0, 0, 10, 10}, root.get());
  EXPECT_NEAR(box.x, 165, 1e-9);
  EXPECT_NEAR(box.y, 75, 1e-9);
  EXPECT_NEAR(box.width, 10, 1e-9);
  EXPECT_NEAR(box.height, 10, 1e-9);
  gfx::Rect inRoot = root->convertRect({0, 0, 10, 10}, inner.get());
  EXPECT_NEAR(inRoot.x, 165, 1e-9);

  EXPECT_EQ(root->hitTest({170, 80}), inner);
  EXPECT_EQ(root->hitTest({150, 160}), turned);  // inside only once turned
  EXPECT_EQ(root->hitTest({105, 105}), root);    // inside only unturned
}

}  // namespace view_transforms_test
